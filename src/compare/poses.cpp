// poses: the pose sets the comparison measures.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/poses.h"

#include <math.h>                 // fabs
#include <stdlib.h>               // srandom
#include <string.h>               // strcmp

#include "control/autopilot.h"    // auto_step_chain
#include "model/rotate.h"         // rotate_bone, turn_joint

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double DEGREES_PER_UNIT = 360.0 / 256;  // the library's angle unit
static const char STRESS_SET[] = "stress";            // the set past the joint limit

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The start pose with the selection as start-up leaves it.
static void reset_figure(Figure *figure)
{
    restore_pose(figure, start_pose());
    selected_bone = first_bone;
    selected_index = 0;
    joint_side = 1;
}

// One joint swept one way: within the limit into sweep, beyond it into stress.
static void sweep_joint(Figure *figure, int joint, float step, std::vector<Pose> *sweep, std::vector<Pose> *stress)
{
    reset_figure(figure);
    selected_bone = bone_at(joint);
    selected_index = joint;
    while (rotate_bone(step))
        sweep->push_back(capture_pose(*figure, "sweep", (int)sweep->size(), joint, step));
    // The bare turn, one step at a time, for as long as the step leaves the
    // joint angle at least STRESS_END_ANGLE from folded shut.
    while (fabs(selected_bone->joint_angle[1]) - fabs(step) * DEGREES_PER_UNIT >= STRESS_END_ANGLE) {
        turn_joint(selected_bone, 1, step);
        stress->push_back(capture_pose(*figure, STRESS_SET, (int)stress->size(), joint, step));
    }
}

// The three sets in their fixed order.
std::vector<Pose> build_pose_sets(Figure *figure)
{
    std::vector<Pose> sweep, stress, automatic;
    sweep.push_back(capture_pose(*figure, "sweep", 0, -1, 0));
    for (int joint = 0; joint < inner_joints(*figure); joint++)
        for (float step : {SWEEP_STEP, -SWEEP_STEP})
            sweep_joint(figure, joint, step, &sweep, &stress);

    reset_figure(figure);
    std::vector<float> speeds(figure->bones.size(), 0.0f);
    srandom(AUTO_SEED);
    for (int step = 1; step <= AUTO_STEPS; step++) {
        auto_step_chain(speeds.data(), (int)speeds.size());
        if (step % AUTO_EVERY == 0)
            automatic.push_back(capture_pose(*figure, "auto", (int)automatic.size(), -1, 0));
    }
    reset_figure(figure);

    std::vector<Pose> poses;
    poses.reserve(sweep.size() + stress.size() + automatic.size());
    for (std::vector<Pose> *set : {&sweep, &stress, &automatic})
        for (Pose &pose : *set)
            poses.push_back(std::move(pose));
    return poses;
}

// Only the stress set turns past the limit.
bool pose_past_limit(const Pose &pose)
{
    return strcmp(pose.set, STRESS_SET) == 0;
}
