// poses: the pose sets the comparison measures.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/poses.h"

#include <math.h>    // fabs
#include <stdlib.h>  // srandom
#include <string.h>  // strcmp

#include "control/autopilot.h"  // auto_step_chain
#include "model/rotate.h"       // rotate_bone, turn_joint
#include "model/skin.h"         // joint_bend

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double DEGREES_PER_UNIT = 360.0 / 256;   // the library's angle unit
static const char STRESS_SET[] = "stress";            // the set past the joint limit
static const char CURL_STRESS_SET[] = "curl-stress";  // the curl past the joint limit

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

// Whether the bare turn by step leaves the bone's end joint at least
// STRESS_END_ANGLE from folded shut.
static bool stress_turn_left(const Bone &bone, float step)
{
    return fabs(bone.joint_angle[1]) - fabs(step) * DEGREES_PER_UNIT >= STRESS_END_ANGLE;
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
    while (stress_turn_left(*selected_bone, step)) {
        turn_joint(selected_bone, 1, step);
        stress->push_back(capture_pose(*figure, STRESS_SET, (int)stress->size(), joint, step));
    }
}

// The curl one way: every inner joint by rotate_bone, in chain order, for as
// long as no limit refuses; from the step in which one refuses, every joint
// by the bare turn until each is as far folded as the stress sets go.
static void curl_chain(Figure *figure, float step, std::vector<Pose> *within, std::vector<Pose> *past)
{
    reset_figure(figure);
    int joints = inner_joints(*figure);
    bool refused = false;
    // A whole turn at the most: every joint has stopped long before.
    for (int n = 0; n < 256; n++) {
        bool turned = false;
        for (int joint = 0; joint < joints; joint++) {
            selected_bone = bone_at(joint);
            selected_index = joint;
            if (!refused && rotate_bone(step)) {
                turned = true;
                continue;
            }
            refused = true;
            if (stress_turn_left(*selected_bone, step)) {
                turn_joint(selected_bone, 1, step);
                turned = true;
            }
        }
        if (!turned)
            break;
        if (refused)
            past->push_back(capture_pose(*figure, CURL_STRESS_SET, (int)past->size(), CURL_JOINT, step));
        else
            within->push_back(capture_pose(*figure, "curl", (int)within->size(), CURL_JOINT, step));
    }
}

// The four sets in their fixed order.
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
    std::vector<Pose> curl, curl_stress;
    for (float step : {SWEEP_STEP, -SWEEP_STEP})
        curl_chain(figure, step, &curl, &curl_stress);
    reset_figure(figure);

    std::vector<Pose> poses;
    poses.reserve(sweep.size() + stress.size() + automatic.size() + curl.size() + curl_stress.size());
    for (std::vector<Pose> *set : {&sweep, &stress, &automatic, &curl, &curl_stress})
        for (Pose &pose : *set)
            poses.push_back(std::move(pose));
    return poses;
}

// Only the stress sets turn past the limit.
bool pose_past_limit(const Pose &pose)
{
    return strcmp(pose.set, STRESS_SET) == 0 || strcmp(pose.set, CURL_STRESS_SET) == 0;
}

// One joint's bend, or the curl's mean.
double pose_bend(const Pose &pose, int joint)
{
    if (joint != CURL_JOINT)
        return joint_bend(pose_angle(pose, joint));
    int joints = (int)pose.bones.size() - 1;
    double sum = 0;
    for (int j = 0; j < joints; j++)
        sum += joint_bend(pose_angle(pose, j));
    return joints > 0 ? sum / joints : 0;
}
