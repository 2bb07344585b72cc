// autopilot: one automatic step per update.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "control/autopilot.h"

#include <stdlib.h>  // random

#include "model/rotate.h"  // rotate_bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// 0.04 / (2^31 + 1): spreads random()'s 31 bits over [0, 0.04).
static const double NUDGE_SCALE = 1.8626451483635952e-11;
static const double NUDGE_CENTRE = 0.02;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

float auto_speed[BONE_COUNT];

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The demo's own chain and speeds.
void auto_step(void)
{
    auto_step_chain(auto_speed, BONE_COUNT);
}

// Moves on to the next bone and turns it by its drifting speed.
void auto_step_chain(float *speeds, int count)
{
    selected_index = (selected_index + 1) % count;
    selected_bone = bone_at(selected_index);
    long r = random();
    float *speed = &speeds[selected_index];
    *speed = (float)(r * NUDGE_SCALE - NUDGE_CENTRE + *speed);
    if (!rotate_bone(*speed))
        *speed = -*speed;
}
