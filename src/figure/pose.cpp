// pose: the figure in one pose, captured and put back, and its outline as
// the demo places it.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "figure/pose.h"

#include <math.h>  // sqrt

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

// place_skin_point on a skin point of that bone.
PosedPoint place_binding(const ChainBinding &binding, const std::vector<Bone> &bones)
{
    SkinPoint point = {};
    point.t = (float)binding.t;
    point.offset = (float)binding.offset;
    point.bone = const_cast<Bone *>(&bones[binding.bone]);  // read, never written
    place_skin_point(&point);
    return {point.base_x, point.base_y, point.off_x, point.off_y};
}

// Newton's corrections of a binding toward (x, y); its miss squared.
double correct_binding(const std::vector<Bone> &bones, double x, double y, double close_enough, ChainBinding *c)
{
    auto error = [&](const ChainBinding &b, double *ex, double *ey) {
        PlanePoint p = posed_skin_point(place_binding(b, bones));
        *ex = x - p.x();
        *ey = y - p.y();
        return *ex * *ex + *ey * *ey;
    };
    double ex, ey, err = error(*c, &ex, &ey);
    for (int step = 0; step < PLACED_BIND_STEPS && err > close_enough * close_enough; step++) {
        ChainBinding ct = *c, co = *c;
        ct.t += PLACED_BIND_DELTA;
        co.offset += PLACED_BIND_DELTA;
        double tx, ty, ox, oy;
        error(ct, &tx, &ty);
        error(co, &ox, &oy);
        double a = (ex - tx) / PLACED_BIND_DELTA, b = (ex - ox) / PLACED_BIND_DELTA;
        double d = (ey - ty) / PLACED_BIND_DELTA, e = (ey - oy) / PLACED_BIND_DELTA;
        double det = a * e - b * d;
        if (det == 0)
            break;
        ChainBinding next = *c;
        next.t += (e * ex - b * ey) / det;
        next.offset += (a * ey - d * ex) / det;
        double nx, ny, next_err = error(next, &nx, &ny);
        if (!(next_err < err))
            break;
        *c = next, ex = nx, ey = ny, err = next_err;
    }
    return err;
}

// The nearest bone's binding corrected, then, while it misses, each other
// bone's in the chain's order; the first within tolerance, or the nearest.
ChainBinding bind_where_placed(const std::vector<ChainJoint> &joints, const std::vector<Bone> &bones, double x,
                               double y, double tolerance, double *miss)
{
    ChainBinding best = bind_to_chain(joints, x, y);
    double best_err = correct_binding(bones, x, y, 0, &best);
    for (size_t b = 0; b + 1 < joints.size() && best_err > tolerance * tolerance; b++) {
        if ((int)b == best.bone)
            continue;
        std::vector<ChainJoint> one = {joints[b], joints[b + 1]};
        ChainBinding c = bind_to_chain(one, x, y);
        c.bone = (int)b;
        double err = correct_binding(bones, x, y, 0, &c);
        if (err < best_err)
            best = c, best_err = err;
    }
    *miss = sqrt(best_err);
    return best;
}
