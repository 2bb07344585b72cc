// autopilot: the bones wobbling by themselves while auto_control is set.
#ifndef AUTOPILOT_H
#define AUTOPILOT_H

#include "model/bones.h"  // BONE_COUNT

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern float auto_speed[BONE_COUNT];  // each bone's rotation step (library units); kept across F4

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void auto_step(void);
// Selects the next bone, nudges its speed by a random amount in [-0.02, 0.02)
// from random(), and rotates it by that speed; a turn refused by the joint
// limit reverses the speed for the bone's next turn. Changes the selection,
// auto_speed and, through rotate_bone, the figure. It is
// auto_step_chain(auto_speed, BONE_COUNT).

void auto_step_chain(float *speeds, int count);
// auto_step on any chain of count bones from first_bone, with one speed per
// bone in speeds.

#endif
