// report: measuring every pose and writing the table.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/report.h"

#include <stdio.h>               // snprintf

#include "skinning/placement.h"   // Placement, place_and_measure

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char CSV_HEAD[] = "set,pose";
static const char CSV_TAIL[] =
    ",method,crossings,area_ratio,flipped,distortion_mean,distortion_max,conformal_max,area_min,skinning,weights\n";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Places and measures every pose once per method.
std::vector<PoseMeasures> measure_poses(const std::vector<Pose> &poses, const BindPose &bind)
{
    std::vector<PoseMeasures> measures(poses.size());
    Placement placement;
    for (size_t i = 0; i < poses.size(); i++)
        for (int m = 0; m < METHOD_COUNT; m++) {
            place_and_measure((Method)m, poses[i], bind, &placement);
            measures[i].methods[m] = {(int)placement.crossings.size(), placement.area_ratio,
                                      placement.mesh_measures};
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
            snprintf(field, sizeof field, "%s,%d", pose.set, pose.index);
            text += field;
            text += angles;
            snprintf(field, sizeof field, ",%s,%d,%.6f", method_names[m], measure.crossings, measure.area_ratio);
            text += field;
            const MeshMeasures &mesh = measure.mesh;
            snprintf(field, sizeof field, ",%d,%.6f,%.6f,%.6f,%.6f", mesh.flipped, mesh.distortion_mean,
                     mesh.distortion_max, mesh.conformal_max, mesh.area_min);
            text += field;
            snprintf(field, sizeof field, ",%s,%s\n", method_names[blend_of((Method)m)],
                     weight_kind_names[weights_of((Method)m)]);
            text += field;
        }
    }
    return text;
}
