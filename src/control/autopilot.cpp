// autopilot: one automatic step per update.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "control/autopilot.h"

#include <stdlib.h>        // random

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

// Moves on to the next bone and turns it by its drifting speed.
void auto_step(void)
{
    selected_index = (selected_index + 1) % BONE_COUNT;
    selected_bone = bone_at(selected_index);
    long r = random();
    float *speed = &auto_speed[selected_index];
    *speed = (float)(r * NUDGE_SCALE - NUDGE_CENTRE + *speed);
    if (!rotate_bone(*speed))
        *speed = -*speed;
}
