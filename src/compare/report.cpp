// report: measuring every pose and writing the table.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/report.h"

#include <stdio.h>               // snprintf

#include "compare/placement.h"   // Placement, place_and_measure

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char CSV_HEADER[] = "set,pose,angle0,angle1,angle2,method,crossings,area_ratio\n";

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
            measures[i].methods[m] = {(int)placement.crossings.size(), placement.area_ratio};
        }
    return measures;
}

// The table, row by row.
std::string poses_csv(const std::vector<Pose> &poses, const std::vector<PoseMeasures> &measures)
{
    std::string text = CSV_HEADER;
    char row[256];
    for (size_t i = 0; i < poses.size(); i++) {
        const Pose &pose = poses[i];
        for (int m = 0; m < METHOD_COUNT; m++) {
            const Measure &measure = measures[i].methods[m];
            snprintf(row, sizeof row, "%s,%d,%.6f,%.6f,%.6f,%s,%d,%.6f\n", pose.set, pose.index,
                     pose_angle(pose, 0), pose_angle(pose, 1), pose_angle(pose, 2), method_names[m],
                     measure.crossings, measure.area_ratio);
            text += row;
        }
    }
    return text;
}
