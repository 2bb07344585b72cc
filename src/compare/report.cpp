// report: measuring every pose and writing the table.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/report.h"

#include <stdio.h>               // snprintf

#include "compare/measures.h"    // count_crossings, outline_area

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char CSV_HEADER[] = "set,pose,angle0,angle1,angle2,method,crossings,area_ratio\n";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// One method's outline of one pose.
Outline method_outline(Method method, const Pose &pose, const BindPose &bind)
{
    static const std::vector<int> order = outline_order();  // the ring's links never change
    PlacedPoint placed[SKIN_COUNT];
    place_pose(method, pose, bind, placed);
    return outline_of(placed, order);
}

// The area of every method's start outline.
void start_areas(const BindPose &bind, double area[METHOD_COUNT])
{
    for (int m = 0; m < METHOD_COUNT; m++)
        area[m] = outline_area(method_outline((Method)m, start_pose(), bind));
}

// Measures all poses against the start areas.
std::vector<PoseMeasures> measure_poses(const std::vector<Pose> &poses, const BindPose &bind)
{
    double start_area[METHOD_COUNT];
    start_areas(bind, start_area);
    std::vector<PoseMeasures> measures(poses.size());
    for (size_t i = 0; i < poses.size(); i++)
        for (int m = 0; m < METHOD_COUNT; m++) {
            Outline outline = method_outline((Method)m, poses[i], bind);
            measures[i].methods[m] = {count_crossings(outline), outline_area(outline) / start_area[m]};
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
