// report: measuring every pose and writing the table.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/report.h"

#include <math.h>                // sqrt
#include <stdio.h>               // snprintf
#include <algorithm>             // std::max

#include "mesh/mesh.h"            // outline_width
#include "skinning/placement.h"   // Placement, place_and_measure
#include "weights/arap.h"         // arap_energy

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char CSV_HEAD[] = "set,pose";
static const char CSV_TAIL[] =
    ",method,crossings,area_ratio,flipped,distortion_mean,distortion_max,conformal_max,area_min,skinning,weights,ideal_gap,ideal_energy\n";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The mesh's area in the bind pose.
static double bind_area(const BindPose &bind)
{
    double area = 0;
    for (const BindTriangle &t : bind.mesh_bind)
        area += t.area;
    return area;
}

// Every taken method's gap from arap's vertices and its energy over arap's.
static void measure_against_ideal(const BindPose &bind, const std::vector<PlanePoint> vertices[METHOD_COUNT],
                                  double width, double floor, PoseMeasures *measures)
{
    const std::vector<PlanePoint> &ideal = vertices[METHOD_ARAP];
    double ideal_energy = std::max(floor, arap_energy(bind.mesh, bind.mesh_bind, ideal));
    for (int m = 0; m < METHOD_COUNT; m++) {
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
    }
}

// Places and measures every pose once per method.
std::vector<PoseMeasures> measure_poses(const std::vector<Pose> &poses, const BindPose &bind)
{
    std::vector<PoseMeasures> measures(poses.size());
    Placement placement;
    std::vector<PlanePoint> vertices[METHOD_COUNT];
    double width = outline_width(Outline(bind.mesh.vertices.begin(), bind.mesh.vertices.begin() + bind.mesh.outline_count));
    double floor = IDEAL_ENERGY_FLOOR * bind_area(bind);
    for (size_t i = 0; i < poses.size(); i++) {
        for (int m = 0; m < METHOD_COUNT; m++) {
            if (!method_available((Method)m, bind)) {
                measures[i].methods[m] = {0, 0, MeshMeasures{}, 0, 0, false};
                continue;
            }
            place_and_measure((Method)m, poses[i], bind, &placement);
            measures[i].methods[m] = {(int)placement.crossings.size(), placement.area_ratio,
                                      placement.mesh_measures};
            vertices[m].swap(placement.mesh_points);
        }
        measure_against_ideal(bind, vertices, width, floor, &measures[i]);
    }
    return measures;
}

// The table, row by row.
std::string poses_csv(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures)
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
        for (int m = 0; m < METHOD_COUNT; m++) {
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
            snprintf(field, sizeof field, ",%s,%s,%.6f,%.6f\n", method_names[blend_of((Method)m)],
                     weight_kind_names[weights_of((Method)m)], measure.ideal_gap, measure.ideal_energy);
            text += field;
        }
    }
    return text;
}
