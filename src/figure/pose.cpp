// pose: the figure in one pose, captured and put back, and its outline as
// the demo places it.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "figure/pose.h"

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
