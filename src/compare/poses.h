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

#include "compare/measures.h"    // Outline
#include "model/bones.h"         // Bone, BONE_COUNT
#include "model/skin.h"          // SkinPoint, SKIN_COUNT

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    INNER_JOINTS = BONE_COUNT - 1,  // joint j lies between bones j and j + 1
    AUTO_STEPS = 20000,
    AUTO_EVERY = 20,
    AUTO_SEED = 1,
};

static const float SWEEP_STEP = 1.0f;           // library units, 256 to a turn
static const double STRESS_END_ANGLE = 10.0;    // degrees; the stress sweeps stop short of it

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The whole figure in one pose: every bone and skin field as the model left
// them. The links inside point into bone_table and skin_table, so the copy
// is only meaningful put back there (restore_pose).
struct Pose {
    const char *set;    // "sweep", "stress" or "auto"
    int index;          // place within its set, from 0
    int joint;          // inner joint the sweep turns; -1 for the start pose and the auto set
    float step;         // the sweep's step, +-SWEEP_STEP; 0 for the start pose and the auto set
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void start_figure(void);
// Builds the figure with init_bones and init_skin from the bone table as it
// stands (so call it before anything has turned), and remembers that pose
// as the start pose for start_pose and the pose sets.

const Pose &start_pose(void);
// The pose start_figure left, as set "start", index 0, joint -1, step 0.

Pose capture_pose(const char *set, int index, int joint, float step);
// A copy of bone_table and skin_table as they stand, labelled with the
// given set, index, joint and step.

void restore_pose(const Pose &pose);
// Puts the pose back into bone_table and skin_table.

std::vector<Pose> build_pose_sets(void);
// The sweep, stress and auto sets, in that order, each in the order its poses
// were reached: sweep starts with the start pose, then for joint 0, 1, 2 the
// steps of +1.0 units, then those of -1.0, each run from the start pose;
// stress holds the poses past the limit in the same order. Uses and changes
// the selection, joint_side, auto_speed and the random generator, and ends
// with the start pose restored and bone 0 selected at joint_side 1.

bool pose_past_limit(const Pose &pose);
// Whether the bare turn took the pose past the joint limit: the stress set.

float pose_angle(const Pose &pose, int joint);
// The joint angle at the end joint of bone `joint`, in degrees.

std::vector<int> outline_order(void);
// skin_table indices in the order the outline ring meets them from
// outline_head, one lap; stops after SKIN_COUNT points even if the ring has
// not closed.

PlanePoint skin_point_of(const SkinPoint &point);
// Where the point lies on the skin: base + off, summed in double as draw_skin
// sums them.

Outline current_outline(void);
// skin_point_of every point of the skin as it stands, in outline_order.

#endif
