// poses: the pose sets and the demo's outline.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/poses.h"

#include <math.h>                 // fabs
#include <stdlib.h>               // srandom
#include <string.h>               // memcpy, memset, strcmp

#include "control/autopilot.h"    // auto_step, auto_speed
#include "model/rotate.h"         // rotate_bone, turn_joint

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double DEGREES_PER_UNIT = 360.0 / 256;  // the library's angle unit
static const char STRESS_SET[] = "stress";            // the set past the joint limit

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static Pose start;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// A copy of the figure as it stands.
Pose capture_pose(const char *set, int index, int joint, float step)
{
    Pose pose;
    pose.set = set;
    pose.index = index;
    pose.joint = joint;
    pose.step = step;
    memcpy(pose.bones, bone_table, sizeof pose.bones);
    memcpy(pose.skin, skin_table, sizeof pose.skin);
    return pose;
}

// Builds the figure and keeps its first pose.
void start_figure(void)
{
    init_bones();
    init_skin();
    start = capture_pose("start", 0, -1, 0);
}

// The pose the figure started in.
const Pose &start_pose(void)
{
    return start;
}

// Writes a pose back into the model's tables.
void restore_pose(const Pose &pose)
{
    memcpy(bone_table, pose.bones, sizeof bone_table);
    memcpy(skin_table, pose.skin, sizeof skin_table);
}

// The start pose with the selection as start-up leaves it.
static void reset_figure(void)
{
    restore_pose(start);
    selected_bone = first_bone;
    selected_index = 0;
    joint_side = 1;
}

// One joint swept one way: within the limit into sweep, beyond it into stress.
static void sweep_joint(int joint, float step, std::vector<Pose> *sweep, std::vector<Pose> *stress)
{
    reset_figure();
    selected_bone = bone_at(joint);
    selected_index = joint;
    while (rotate_bone(step))
        sweep->push_back(capture_pose("sweep", (int)sweep->size(), joint, step));
    // The bare turn, one step at a time, for as long as the step leaves the
    // joint angle at least STRESS_END_ANGLE from folded shut.
    while (fabs(selected_bone->joint_angle[1]) - fabs(step) * DEGREES_PER_UNIT >= STRESS_END_ANGLE) {
        turn_joint(selected_bone, 1, step);
        stress->push_back(capture_pose(STRESS_SET, (int)stress->size(), joint, step));
    }
}

// The three sets in their fixed order.
std::vector<Pose> build_pose_sets(void)
{
    std::vector<Pose> sweep, stress, automatic;
    sweep.push_back(capture_pose("sweep", 0, -1, 0));
    for (int joint = 0; joint < INNER_JOINTS; joint++)
        for (float step : {SWEEP_STEP, -SWEEP_STEP})
            sweep_joint(joint, step, &sweep, &stress);

    reset_figure();
    memset(auto_speed, 0, sizeof auto_speed);
    srandom(AUTO_SEED);
    for (int step = 1; step <= AUTO_STEPS; step++) {
        auto_step();
        if (step % AUTO_EVERY == 0)
            automatic.push_back(capture_pose("auto", (int)automatic.size(), -1, 0));
    }
    reset_figure();

    std::vector<Pose> poses;
    poses.reserve(sweep.size() + stress.size() + automatic.size());
    poses.insert(poses.end(), sweep.begin(), sweep.end());
    poses.insert(poses.end(), stress.begin(), stress.end());
    poses.insert(poses.end(), automatic.begin(), automatic.end());
    return poses;
}

// Only the stress set turns past the limit.
bool pose_past_limit(const Pose &pose)
{
    return strcmp(pose.set, STRESS_SET) == 0;
}

// The angle at a bone's end joint.
float pose_angle(const Pose &pose, int joint)
{
    return pose.bones[joint].joint_angle[1];
}

// The ring's members from outline_head, one lap.
std::vector<int> outline_order(void)
{
    std::vector<int> order;
    const SkinPoint *point = outline_head;
    for (int steps = 0; point && steps < SKIN_COUNT; steps++) {
        order.push_back((int)(point - skin_table));
        point = point->outline_next;
        if (point == outline_head)
            break;
    }
    return order;
}

// A skin point's place, axis point plus vector.
PlanePoint skin_point_of(const SkinPoint &point)
{
    return PlanePoint((double)point.base_x + point.off_x, (double)point.base_y + point.off_y);
}

// The demo's skin points around the ring.
Outline current_outline(void)
{
    Outline outline;
    for (int entry : outline_order())
        outline.push_back(skin_point_of(skin_table[entry]));
    return outline;
}
