// pose: the figure in one pose. A Pose is every bone as the model left it
// and every skin point's place: the comparison's pose sets (src/compare),
// the viewers' turns (src/live, src/web), the weights' bind pose
// (src/weights) and the skinning methods (src/skinning) all hold poses of
// this one record. Built with the demo's own model code.
#ifndef POSE_H
#define POSE_H

#include <vector>                // std::vector

#include "figure/figure.h"       // Figure
#include "geometry/measures.h"   // Outline, PlanePoint
#include "model/bones.h"         // Bone
#include "model/skin.h"          // SkinPoint

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const float SWEEP_STEP = 1.0f;           // library units, 256 to a turn: one key press's turn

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
