// web_model: the figure, its reset and each frame's placements.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "web/web_model.h"

#include <string.h>               // memset

#include "compare/poses.h"        // start_figure, start_pose, restore_pose, capture_pose
#include "control/autopilot.h"    // auto_speed
#include "control/keyboard.h"     // key_latch, auto_control
#include "model/rotate.h"         // rotate_bone, turn_joint

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

Placement web_placements[METHOD_COUNT];
int limit_on = 1;

static BindPose bind;  // the start pose, as lbs, dqs and cor bind to it

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The figure, its binding and its start areas.
void web_start(void)
{
    start_figure();
    bind = bind_skin(start_pose());
    web_reset();
}

// Everything the figure and the controls start with.
void web_reset(void)
{
    restore_pose(start_pose());
    selected_bone = first_bone;
    selected_index = 0;
    joint_side = 1;
    memset(auto_speed, 0, sizeof auto_speed);
    memset(key_latch, 0, sizeof key_latch);
    auto_control = 0;
    limit_on = 1;
}

// One turn at the selected joint, with or without the limit.
int web_turn(float step)
{
    if (limit_on)
        return rotate_bone(step);
    turn_joint(selected_bone, joint_side, step);
    return 1;
}

// Every method's placement and measures of the pose as it stands.
void web_place(void)
{
    Pose pose = capture_pose("live", 0, -1, 0);
    for (int m = 0; m < METHOD_COUNT; m++)
        place_and_measure((Method)m, pose, bind, &web_placements[m]);
}
