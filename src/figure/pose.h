// pose: the figure in one pose. A Pose is every bone as the model left it
// and every skin point's place: the comparison's pose sets (src/compare),
// the viewers' turns (src/live, src/web), the weights' bind pose
// (src/weights) and the skinning methods (src/skinning) all hold poses of
// this one record. Built with the demo's own model code.
#ifndef POSE_H
#define POSE_H

#include <vector>  // std::vector

#include "figure/figure.h"      // Figure, ChainBinding, bind_to_chain
#include "geometry/measures.h"  // Outline, PlanePoint
#include "model/bones.h"        // Bone
#include "model/skin.h"         // SkinPoint, place_skin_point

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const float SWEEP_STEP = 1.0f;  // library units, 256 to a turn: one key press's turn

// Binding a point where the demo's rule puts it back (correct_binding).
static const int PLACED_BIND_STEPS = 8;
static const double PLACED_BIND_DELTA = 1e-3;  // the step in t and offset of the differences
// How far, as a share of the figure's length and the point's distance from
// 0, the demo's rule may put an [x, y] point from where it is drawn: float's
// rounding, many times over, but far below a fold's miss.
static const double PLACED_MISS_SHARE = 1e-5;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Where the model left one skin point: its axis point and the vector from
// there to the skin.
struct PosedPoint {
    float base_x, base_y;
    float off_x, off_y;
};

// The whole figure in one pose: every bone as the model left it and every
// skin point's place, in the figure's order. The bones' links point into the
// figure they were taken from, so the copy is only meaningful put back there
// (restore_pose).
struct Pose {
    const char *set;  // "sweep", "stress" or "auto"
    int index;        // place within its set, from 0
    int joint;  // inner joint the sweep turns (the end joint of that bone); -1 for the start pose and the auto set
    float step;  // the sweep's step, +-SWEEP_STEP; 0 for the start pose and the auto set
    std::vector<Bone> bones;
    std::vector<PosedPoint> skin;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int inner_joints(const Figure &figure);
// The joints between two bones: one fewer than the bones. Joint j is the end
// joint of bone j, between bones j and j + 1 counted from 0.

void start_figure(Figure *figure);
// Makes the figure the model's (select_figure) as it stands, so call it
// before anything has turned, and remembers that pose as the start pose for
// start_pose and the pose sets.

const Pose &start_pose(void);
// The pose start_figure left, as set "start", index 0, joint -1, step 0.

Pose capture_pose(const Figure &figure, const char *set, int index, int joint, float step);
// A copy of the figure's bones and skin places as they stand, labelled with
// the given set, index, joint and step.

void restore_pose(Figure *figure, const Pose &pose);
// Puts the pose back into the figure it was taken from.

float pose_angle(const Pose &pose, int joint);
// The joint angle at the end joint of bone `joint`, in degrees.

PlanePoint skin_point_of(const SkinPoint &point);
// Where the point lies on the skin: base + off, summed in double as draw_skin
// sums them.

PlanePoint posed_skin_point(const PosedPoint &point);
// The same of a pose's point.

Outline current_outline(const Figure &figure);
// skin_point_of every point of the figure's skin as it stands, in ring order.

PosedPoint place_binding(const ChainBinding &binding, const std::vector<Bone> &bones);
// Where the demo's rule (place_skin_point) puts a point of that binding,
// t and offset taken in float as a skin point holds them, with the bones as
// they stand.

double correct_binding(const std::vector<Bone> &bones, double x, double y, double close_enough, ChainBinding *c);
// Corrects *c's t and offset by Newton's method (the rule's Jacobian by
// differences of PLACED_BIND_DELTA) until place_binding puts it within
// close_enough of (x, y), or after PLACED_BIND_STEPS; a step that does not
// bring the point nearer is not taken, and ends the corrections. Returns the
// miss squared. Near a bent joint the rule turns a point of its zone; bound
// straight from where it lies, it would be turned away from there.

ChainBinding bind_where_placed(const std::vector<ChainJoint> &joints, const std::vector<Bone> &bones, double x,
                               double y, double tolerance, double *miss);
// The binding whose place_binding lies at (x, y): bind_to_chain's nearest
// bone, its t and offset then corrected by Newton's method (the rule's
// Jacobian by differences of PLACED_BIND_DELTA), at most PLACED_BIND_STEPS
// times, a step that does not bring the point nearer not taken; where that
// misses by more than tolerance, the same from each other bone in turn, the
// first within tolerance taken, or else the nearest miss. Near a bent joint
// the rule turns a point of its zone; bound straight from where it lies, it
// would be turned away from there. bones are the chain the joints give, as
// build_figure makes it; *miss is how far from (x, y) the rule then puts the
// point (more than tolerance where it cannot: in the fold of a sharp bend).

#endif
