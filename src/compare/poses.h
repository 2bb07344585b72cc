// poses: the figure in the poses the comparison looks at, built with the
// demo's own model code, and its outline as the demo places it.
//
//   sweep   each inner joint turned alone from the start pose, 1.0 library
//           unit at a time, both ways, until rotate_bone refuses
//   stress  the same sweeps carried on past the joint limit by the bare turn,
//           down to a joint angle of 10 degrees (a bend of 170)
//   auto    every 20th pose of 20,000 automatic steps after srandom(1)
#ifndef POSES_H
#define POSES_H

#include <vector>                // std::vector

#include "compare/measures.h"    // Outline, PlanePoint
#include "figure/figure.h"       // Figure
#include "model/bones.h"         // Bone
#include "model/skin.h"          // SkinPoint

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    AUTO_STEPS = 20000,
    AUTO_EVERY = 20,
    AUTO_SEED = 1,
};

static const float SWEEP_STEP = 1.0f;           // library units, 256 to a turn
static const double STRESS_END_ANGLE = 10.0;    // degrees; the stress sweeps stop short of it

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
    const char *set;    // "sweep", "stress" or "auto"
    int index;          // place within its set, from 0
    int joint;          // inner joint the sweep turns (the end joint of that bone); -1 for the start pose and the auto set
    float step;         // the sweep's step, +-SWEEP_STEP; 0 for the start pose and the auto set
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

std::vector<Pose> build_pose_sets(Figure *figure);
// The sweep, stress and auto sets of the figure start_figure was given, in
// that order, each in the order its poses were reached: sweep starts with
// the start pose, then for each inner joint in turn the steps of +1.0 units,
// then those of -1.0, each run from the start pose; stress holds the poses
// past the limit in the same order; auto steps the automatic control over
// the whole chain, every bone's speed from 0. Uses and changes the
// selection, joint_side and the random generator, and ends with the start
// pose restored and bone 0 selected at joint_side 1.

bool pose_past_limit(const Pose &pose);
// Whether the bare turn took the pose past the joint limit: the stress set.

float pose_angle(const Pose &pose, int joint);
// The joint angle at the end joint of bone `joint`, in degrees.

PlanePoint skin_point_of(const SkinPoint &point);
// Where the point lies on the skin: base + off, summed in double as draw_skin
// sums them.

PlanePoint posed_skin_point(const PosedPoint &point);
// The same of a pose's point.

Outline current_outline(const Figure &figure);
// skin_point_of every point of the figure's skin as it stands, in ring order.

#endif
