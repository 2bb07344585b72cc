// report: the measures of every pose and method, on worker threads, and
// what is written from them: poses.csv and the run's closing summary. main
// calls it; the tests measure through it.
#ifndef REPORT_H
#define REPORT_H

#include <stddef.h>    // size_t
#include <atomic>      // std::atomic
#include <functional>  // std::function
#include <string>      // std::string
#include <vector>      // std::vector

#include "figure/pose.h"        // Pose
#include "skinning/skinning.h"  // BindPose, METHOD_COUNT
#include "mesh/mesh.h"          // MeshMeasures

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
    int crossings;             // pairs of non-adjacent outline edges that meet
    double area_ratio;         // outline area over the method's area in the bind pose
    MeshMeasures mesh;         // the triangles inside (see mesh.h)
    double ideal_gap;          // the mean distance of its mesh vertices from arap's, over the figure's width
    double ideal_energy;       // its ARAP energy over arap's (arap_energy, each at least IDEAL_ENERGY_FLOOR)
    bool taken = true;         // false for a method the figure has nothing for (method_available): no row
    bool ideal_known = false;  // whether the two above were measured: arap was among the methods run
};

// Every method's measures of one pose, indexed by Method; those of methods
// not measured are left as they were made.
struct PoseMeasures {
    Measure methods[METHOD_COUNT];
};

// How measure_poses spreads its work: the threads, what one of them does
// first, and where the poses done are counted.
struct MeasureRun {
    int jobs = 1;                         // worker threads, at least 1
    std::function<void()> beside;         // run by the first worker before its poses; may be empty
    std::atomic<size_t> *done = nullptr;  // counts the poses measured, when not null
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::vector<Method> all_methods(void);
// Every Method, in Method order.

std::vector<PoseMeasures> measure_poses(const std::vector<Pose> &poses, const BindPose &bind,
                                        const std::vector<Method> &methods = all_methods(),
                                        const MeasureRun &run = MeasureRun());
// Crossings and area ratio of every pose for each of the methods, in pose
// order, as place_and_measure gives them. The poses are shared out among
// run.jobs threads, each taking the next pose not yet taken; each pose's
// work reads only the pose and bind, so the measures are the same whatever
// the number of threads. Returns once every pose is measured and beside has
// returned; what a thread throws (beside included) stops the others and is
// thrown again here. Threads that cannot be made are done without.

std::string poses_csv(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures,
                      const std::vector<Method> &methods = all_methods());
// The text of poses.csv: the header
//   set,pose,angle0,angle1,...,method,crossings,area_ratio,
//   flipped,distortion_mean,distortion_max,conformal_max,area_min,
//   skinning,weights,ideal_gap,ideal_energy
// with one angleJ per inner joint (angleJ the angle at the end joint of bone
// J counted from 0, which a reader counts as joint J + 1, between bones J + 1
// and J + 2), then one row per pose and method taken, poses in order,
// methods in the order given; angles in degrees, area ratios and the mesh's
// measures but flipped with 6 decimals; skinning the method's blend
// (method_names of blend_of: demo, lbs, dqs, cor, ddm, arap) and weights its
// kind of weights (weight_kind_names of weights_of), then ideal_gap and
// ideal_energy with 6 decimals (arap's own 0 and 1; both empty where arap
// was not among the methods run), appended last so that the columns before
// them read as they always have.

std::string run_summary(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures,
                        const std::vector<Method> &methods, int joint);
// The closing summary of a run, at joint (as Pose counts it, CURL_JOINT for
// the curl, its bends pose_bend's mean): a line naming the joint (counted
// from 1), its start bend and its limit, then an aligned
// table of one row per method: the first bend turned against the start bend
// at which the outline crosses itself, the same turned with it, and the
// triangles turned over at the joint limit against the start bend. Bends in
// whole degrees from straight, positive the way the start pose bends the
// joint, "none" when no pose that way crosses; the joint's poses are those
// of the sweep and stress sets in which it alone differs from the start
// pose, and the first crossing each way is the crossed one nearest the start
// bend, the limit the sweep set's pose furthest against it, as
// tools/crossing_table.py and tools/mesh_table.py read poses.csv.

#endif
