// report: measuring every pose, writing the table and the summary.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/report.h"

#include <math.h>        // sqrt
#include <stdio.h>       // snprintf
#include <algorithm>     // std::max
#include <exception>     // std::exception_ptr, std::rethrow_exception
#include <mutex>         // std::mutex
#include <system_error>  // std::system_error, when a thread cannot be made
#include <thread>        // std::thread

#include "mesh/mesh.h"           // outline_width
#include "skinning/placement.h"  // Placement, place_and_measure
#include "compare/poses.h"       // pose_past_limit, pose_bend, CURL_JOINT
#include "weights/arap.h"        // arap_energy

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char CSV_HEAD[] = "set,pose";
static const char CSV_TAIL[] =
    ",method,crossings,area_ratio,flipped,distortion_mean,distortion_max,conformal_max,area_min,skinning,weights,"
    "ideal_gap,ideal_energy\n";

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One of the summary joint's own poses: its bend, positive the start pose's
// way, and where it stands in the sets.
struct JointPose {
    double bend;
    size_t pose;
    bool sweep;  // of the sweep set, within the limit
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Every method, as the enum counts them.
std::vector<Method> all_methods(void)
{
    std::vector<Method> methods;
    methods.reserve(METHOD_COUNT);
    for (int m = 0; m < METHOD_COUNT; m++)
        methods.push_back((Method)m);
    return methods;
}

// The mesh's area in the bind pose.
static double bind_area(const BindPose &bind)
{
    double area = 0;
    for (const BindTriangle &t : bind.mesh_bind)
        area += t.area;
    return area;
}

// Every measured method's gap from arap's vertices and its energy over arap's.
static void measure_against_ideal(const BindPose &bind, const std::vector<Method> &methods,
                                  const std::vector<PlanePoint> vertices[METHOD_COUNT], double width, double floor,
                                  PoseMeasures *measures)
{
    const std::vector<PlanePoint> &ideal = vertices[METHOD_ARAP];
    double ideal_energy = std::max(floor, arap_energy(bind.mesh, bind.mesh_bind, ideal));
    for (Method m : methods) {
        if (!measures->methods[m].taken)
            continue;
        double sum = 0;
        for (size_t v = 0; v < ideal.size(); v++) {
            double dx = vertices[m][v].x() - ideal[v].x(), dy = vertices[m][v].y() - ideal[v].y();
            sum += sqrt(dx * dx + dy * dy);
        }
        Measure &measure = measures->methods[m];
        measure.ideal_gap = ideal.empty() || width <= 0 ? 0 : sum / ideal.size() / width;
        measure.ideal_energy = std::max(floor, arap_energy(bind.mesh, bind.mesh_bind, vertices[m])) / ideal_energy;
        measure.ideal_known = true;
    }
}

// Places and measures every pose once per method, the poses taken one at a
// time by each thread from a shared counter; against the ideal where arap
// is among the methods.
std::vector<PoseMeasures> measure_poses(const std::vector<Pose> &poses, const BindPose &bind,
                                        const std::vector<Method> &methods, const MeasureRun &run)
{
    std::vector<PoseMeasures> measures(poses.size());
    double width = outline_width(
        Outline(bind.mesh.vertices.begin(), bind.mesh.vertices.begin() + bind.mesh.outline_count));
    double floor = IDEAL_ENERGY_FLOOR * bind_area(bind);
    bool ideal = method_available(METHOD_ARAP, bind) &&
                 std::find(methods.begin(), methods.end(), METHOD_ARAP) != methods.end();
    std::atomic<size_t> next(0);
    std::mutex failed_lock;
    std::exception_ptr failed;  // the first thing a thread threw
    auto work = [&](bool first) {
        try {
            if (first && run.beside)
                run.beside();
            Placement placement;
            std::vector<PlanePoint> vertices[METHOD_COUNT];  // this thread's, of the pose at hand
            for (size_t i; (i = next++) < poses.size();) {
                for (Method m : methods) {
                    if (!method_available(m, bind)) {
                        measures[i].methods[m] = {0, 0, MeshMeasures{}, 0, 0, false};
                        continue;
                    }
                    place_and_measure(m, poses[i], bind, &placement);
                    measures[i].methods[m] = {(int)placement.crossings.size(), placement.area_ratio,
                                              placement.mesh_measures};
                    vertices[m].swap(placement.mesh_points);
                }
                if (ideal)
                    measure_against_ideal(bind, methods, vertices, width, floor, &measures[i]);
                if (run.done)
                    ++*run.done;
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(failed_lock);
            if (!failed)
                failed = std::current_exception();
            next = poses.size();  // the other threads take no more
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int k = 1; k < std::max(1, run.jobs); k++)
            threads.emplace_back(work, false);
    } catch (const std::system_error &) {
        // No room for another thread (its stack, under a limit on memory):
        // the poses are shared among those there are.
    }
    work(true);
    for (std::thread &thread : threads)
        thread.join();
    if (failed)
        std::rethrow_exception(failed);
    return measures;
}

// The table, row by row.
std::string poses_csv(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures,
                      const std::vector<Method> &methods)
{
    int joints = poses.empty() ? 0 : (int)poses[0].bones.size() - 1;
    std::string text = CSV_HEAD;
    for (int j = 0; j < joints; j++)
        text += ",angle" + std::to_string(j);
    text += CSV_TAIL;
    char field[256];  // room for five measures of any size
    for (size_t i = 0; i < poses.size(); i++) {
        const Pose &pose = poses[i];
        std::string angles;
        for (int j = 0; j < joints; j++) {
            snprintf(field, sizeof field, ",%.6f", pose_angle(pose, j));
            angles += field;
        }
        for (Method m : methods) {
            const Measure &measure = measures[i].methods[m];
            if (!measure.taken)
                continue;
            snprintf(field, sizeof field, "%s,%d", pose.set, pose.index);
            text += field;
            text += angles;
            snprintf(field, sizeof field, ",%s,%d,%.6f", method_names[m], measure.crossings, measure.area_ratio);
            text += field;
            const MeshMeasures &mesh = measure.mesh;
            snprintf(field, sizeof field, ",%d,%.6f,%.6f,%.6f,%.6f", mesh.flipped, mesh.distortion_mean,
                     mesh.distortion_max, mesh.conformal_max, mesh.area_min);
            text += field;
            if (measure.ideal_known)
                snprintf(field, sizeof field, ",%s,%s,%.6f,%.6f\n", method_names[blend_of((Method)m)],
                         weight_kind_names[weights_of((Method)m)], measure.ideal_gap, measure.ideal_energy);
            else  // arap not among the methods run: nothing to measure against
                snprintf(field, sizeof field, ",%s,%s,,\n", method_names[blend_of((Method)m)],
                         weight_kind_names[weights_of((Method)m)]);
            text += field;
        }
    }
    return text;
}

// The nearest crossed pose to the start bend on one side of it: the first
// of equals in pose order, as a stable sort would leave them.
static const JointPose *first_crossing(const std::vector<JointPose> &turned,
                                       const std::vector<PoseMeasures> &measures, Method method, double own,
                                       double way)
{
    const JointPose *best = nullptr;
    for (const JointPose &p : turned) {
        double gap = way * (p.bend - own);
        if (gap > 0 && measures[p.pose].methods[method].crossings > 0 && (!best || gap < way * (best->bend - own)))
            best = &p;
    }
    return best;
}

// A bend as the docs' tables print it.
static std::string bend_text(const JointPose *p)
{
    char text[32];
    if (!p)
        return "none";
    snprintf(text, sizeof text, "%.0f", p->bend);
    return text;
}

// The joint's own poses, then each method's row, padded into columns.
std::string run_summary(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures,
                        const std::vector<Method> &methods, int joint)
{
    if (poses.empty())
        return "";
    double start_bend = pose_bend(poses[0], joint);
    double sign = start_bend >= 0 ? 1 : -1, own = sign * start_bend;
    std::vector<JointPose> turned;
    const JointPose *limit = nullptr;
    for (size_t i = 0; i < poses.size(); i++) {
        const Pose &pose = poses[i];
        double bend = pose_bend(pose, joint);
        if (pose.joint != joint || bend == start_bend)
            continue;
        turned.push_back({sign * bend, i, !pose_past_limit(pose)});
    }
    for (const JointPose &p : turned)
        if (p.sweep && p.bend < own && (!limit || p.bend < limit->bend))
            limit = &p;

    std::vector<std::vector<std::string>> rows = {
        {"method", "first crossing, against", "first crossing, with", "flipped at the limit"}};
    for (Method m : methods) {
        if (!measures.empty() && !measures[0].methods[m].taken)
            continue;  // a method the figure has nothing for
        rows.push_back({method_names[m], bend_text(first_crossing(turned, measures, m, own, -1)),
                        bend_text(first_crossing(turned, measures, m, own, 1)),
                        limit ? std::to_string(measures[limit->pose].methods[m].mesh.flipped) : "none"});
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const std::vector<std::string> &row : rows)
        for (size_t c = 0; c < row.size(); c++)
            widths[c] = std::max(widths[c], row[c].size());

    char line[128];
    if (joint == CURL_JOINT)
        snprintf(line, sizeof line, "the curl, every joint at once (mean start bend %.0f), joint limit %s\n", own,
                 bend_text(limit).c_str());
    else
        snprintf(line, sizeof line, "joint %d (start bend %.0f), joint limit %s\n", joint + 1, own,
                 bend_text(limit).c_str());
    std::string text = line;
    for (const std::vector<std::string> &row : rows) {
        std::string out;
        for (size_t c = 0; c < row.size(); c++) {
            out += row[c];
            if (c + 1 < row.size())
                out += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        text += out + "\n";
    }
    return text;
}
