// poses: the pose sets the comparison measures, each a run of poses of the
// figure (figure/pose.h) built with the demo's own model code:
//
//   sweep   each inner joint turned alone from the start pose, 1.0 library
//           unit at a time, both ways, until rotate_bone refuses
//   stress  the same sweeps carried on past the joint limit by the bare turn,
//           down to a joint angle of 10 degrees (a bend of 170)
//   auto    every 20th pose of 20,000 automatic steps after srandom(1)
//   curl    every inner joint turned together from the start pose, 1.0 unit
//           at a time, both ways, by rotate_bone until any joint's limit
//           refuses, then on by the bare turn as in stress, each joint until
//           its own bend of 170
#ifndef POSES_H
#define POSES_H

#include <vector>  // std::vector

#include "figure/figure.h"  // Figure
#include "figure/pose.h"    // Pose, SWEEP_STEP

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    CURL_JOINT = -2,  // Pose::joint of the curl set: every inner joint at once
    AUTO_STEPS = 20000,
    AUTO_EVERY = 20,
    AUTO_SEED = 1,
};

static const double STRESS_END_ANGLE = 10.0;  // degrees; the stress sweeps stop short of it

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::vector<Pose> build_pose_sets(Figure *figure);
// The sweep, stress, auto and curl sets of the figure start_figure was given,
// in that order, each in the order its poses were reached: sweep starts with
// the start pose, then for each inner joint in turn the steps of +1.0 units,
// then those of -1.0, each run from the start pose; stress holds the poses
// past the limit in the same order; auto steps the automatic control over
// the whole chain, every bone's speed from 0; curl holds the steps of +1.0
// units, then those of -1.0, each run from the start pose, within the limit
// (set "curl") and past it (set "curl-stress"). Uses and changes the
// selection, joint_side and the random generator, and ends with the start
// pose restored and bone 0 selected at joint_side 1.

bool pose_past_limit(const Pose &pose);
// Whether the bare turn took the pose past the joint limit: the stress set
// and the curl's poses past the limit.

double pose_bend(const Pose &pose, int joint);
// The bend the sheet and the GIF order poses by: joint_bend of the joint's
// angle (joint as Pose counts it), or for CURL_JOINT the mean joint_bend
// over every inner joint.

#endif
