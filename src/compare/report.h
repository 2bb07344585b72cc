// report: the measures of every pose and method, and poses.csv.
#ifndef REPORT_H
#define REPORT_H

#include <string>                // std::string
#include <vector>                // std::vector

#include "figure/pose.h"         // Pose
#include "skinning/skinning.h"    // BindPose, METHOD_COUNT
#include "mesh/mesh.h"           // MeshMeasures

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The least ARAP energy ideal_energy divides, per unit of the mesh's bind
// area: a rigid pose's energy is rounding, and two roundings' ratio would
// be noise; both are taken as this, their ratio 1.
static const double IDEAL_ENERGY_FLOOR = 1e-12;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One method's outline in one pose, measured.
struct Measure {
    int crossings;      // pairs of non-adjacent outline edges that meet
    double area_ratio;  // outline area over the method's area in the bind pose
    MeshMeasures mesh;  // the triangles inside (see mesh.h)
    double ideal_gap;     // the mean distance of its mesh vertices from arap's, over the figure's width
    double ideal_energy;  // its ARAP energy over arap's (arap_energy, each at least IDEAL_ENERGY_FLOOR)
    bool taken = true;    // false for a method the figure has nothing for (method_available): no row
};

// Every method's measures of one pose, indexed by Method.
struct PoseMeasures {
    Measure methods[METHOD_COUNT];
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::vector<PoseMeasures> measure_poses(const std::vector<Pose> &poses, const BindPose &bind);
// Crossings and area ratio of every pose for every method, in pose order,
// as place_and_measure gives them, and each method's distance and energy
// against arap's placement of the same pose; a method that is not available
// for the bound figure is not placed, and its measures are not taken.

std::string poses_csv(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures);
// The text of poses.csv: the header
//   set,pose,angle0,angle1,...,method,crossings,area_ratio,
//   flipped,distortion_mean,distortion_max,conformal_max,area_min,
//   skinning,weights,ideal_gap,ideal_energy
// with one angleJ per inner joint (angleJ the angle at the end joint of bone
// J counted from 0, which a reader counts as joint J + 1, between bones J + 1
// and J + 2), then one row per pose and method taken, poses in order,
// methods in Method order; angles in degrees, area ratios and the mesh's measures but
// flipped with 6 decimals; skinning the method's blend (method_names of
// blend_of: demo, lbs, dqs, cor, ddm) and weights its kind of weights
// (weight_kind_names of weights_of), then ideal_gap and ideal_energy with 6
// decimals (arap's own 0 and 1), appended last so that the columns before
// them read as they always have.

#endif
