// poses: the pose sets and the demo's outline.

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
// Globals
// ---------------------------------------------------------------------------

static Pose start;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// One fewer than the bones.
int inner_joints(const Figure &figure)
{
    return (int)figure.bones.size() - 1;
}

// A copy of the figure as it stands.
Pose capture_pose(const Figure &figure, const char *set, int index, int joint, float step)
{
    Pose pose;
    pose.set = set;
    pose.index = index;
    pose.joint = joint;
    pose.step = step;
    pose.bones = figure.bones;
    pose.skin.resize(figure.skin.size());
    for (size_t i = 0; i < figure.skin.size(); i++) {
        const SkinPoint &p = figure.skin[i];
        pose.skin[i] = {p.base_x, p.base_y, p.off_x, p.off_y};
    }
    return pose;
}

// Makes the figure the model's and keeps its first pose.
void start_figure(Figure *figure)
{
    select_figure(figure);
    start = capture_pose(*figure, "start", 0, -1, 0);
}

// The pose the figure started in.
const Pose &start_pose(void)
{
    return start;
}

// Writes a pose back into the figure.
void restore_pose(Figure *figure, const Pose &pose)
{
    figure->bones = pose.bones;
    for (size_t i = 0; i < figure->skin.size(); i++) {
        SkinPoint &p = figure->skin[i];
        const PosedPoint &posed = pose.skin[i];
        p.base_x = posed.base_x;
        p.base_y = posed.base_y;
        p.off_x = posed.off_x;
        p.off_y = posed.off_y;
    }
}

// The start pose with the selection as start-up leaves it.
static void reset_figure(Figure *figure)
{
    restore_pose(figure, start);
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

// The angle at a bone's end joint.
float pose_angle(const Pose &pose, int joint)
{
    return pose.bones[joint].joint_angle[1];
}

// A skin point's place, axis point plus vector.
PlanePoint skin_point_of(const SkinPoint &point)
{
    return PlanePoint((double)point.base_x + point.off_x, (double)point.base_y + point.off_y);
}

// The same sum of a pose's point.
PlanePoint posed_skin_point(const PosedPoint &point)
{
    return PlanePoint((double)point.base_x + point.off_x, (double)point.base_y + point.off_y);
}

// The figure's skin points around the ring.
Outline current_outline(const Figure &figure)
{
    Outline outline;
    outline.reserve(figure.skin.size());
    for (const SkinPoint &point : figure.skin)
        outline.push_back(skin_point_of(point));
    return outline;
}
