// The boxes placement_extents gives hold every pixel draw_placement draws:
// the live viewer compares and sends only those, so a pixel outside them
// would stay on the screen after the figure has moved on. And the ribs are
// drawn every few pixels of outline once they would touch.

#include <gtest/gtest.h>

#include <math.h>

#include <string>
#include <vector>

#include "skinning/placement.h"
#include "compare/poses.h"
#include "skinning/skinning.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

struct ViewRow {
    const char *name;
    float scale, x, y;  // of the view, in a 300x200 area
};

const ViewRow VIEWS[] = {
    {"fitted", 18, 60, 80},
    {"half_off_the_left", 30, -120, 90},
    {"below_the_area", 18, 60, 400},
    {"turned_half_way", -18, 240, 120},
    {"zoomed_far_in", 30000, -90000, -60000},
    {"a_point", 0, 150, 100},
};

bool inside(const PixelBox &box, int x, int y)
{
    return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
}

TEST(PlacementExtents, HoldEveryPixelDrawn)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(figure);
    // The start, the last pose of the first sweep (at the limit) and the most
    // folded stress pose.
    std::vector<const Pose *> picked = {&poses.front()};
    for (size_t i = 1; i < poses.size(); i++)
        if (poses[i].joint != poses[i - 1].joint || std::string(poses[i].set) != poses[i - 1].set)
            picked.push_back(&poses[i - 1]);
    BITMAP *area = create_bitmap_ex(8, 300, 200);
    for (const Pose *pose : picked)
        for (int m = 0; m < METHOD_COUNT; m++)
            for (const ViewRow &row : VIEWS) {
                SCOPED_TRACE(std::string(pose->set) + " " + std::to_string(pose->index) + " " + method_names[m] +
                             " " + row.name);
                Placement placement;
                place_and_measure((Method)m, *pose, bind, &placement);
                FigureView view = {row.scale, row.x, row.y};
                clear_to_color(area, 0);
                draw_placement(area, placement, view, "extra");
                PixelBox label, figure;
                placement_extents(placement, view, "extra", area->w, area->h, &label, &figure);
                int outside = 0, first_x = -1, first_y = -1;
                for (int y = 0; y < area->h; y++)
                    for (int x = 0; x < area->w; x++)
                        if (getpixel(area, x, y) != 0 && !inside(label, x, y) && !inside(figure, x, y)) {
                            if (!outside++)
                                first_x = x, first_y = y;
                        }
                EXPECT_EQ(outside, 0) << "first at (" << first_x << "," << first_y << ")";
            }
    destroy_bitmap(area);
}

// A ring of points, spaced evenly, as a placement's outline.
Placement ring_placement(int points, double radius)
{
    Placement placement;
    for (int i = 0; i < points; i++) {
        double a = 2 * M_PI * i / points;
        placement.outline.push_back(PlanePoint(radius * cos(a), radius * sin(a)));
    }
    return placement;
}

struct StrideRow {
    const char *name;
    int points;
    float scale;  // pixels per model unit
    int stride;   // expected
};

// Rings whose edges are 1 unit long, so that the scale is the edge in pixels.
const StrideRow STRIDES[] = {
    {"edges_of_four_pixels", 100, 4, 1},
    {"edges_of_three_pixels", 100, 3, 1},
    {"edges_just_under_three_pixels", 100, 2.9f, 2},
    {"edges_of_a_pixel_and_a_bit", 100, 1.1f, 3},
    {"edges_under_half_a_pixel", 100, 0.45f, 7},
    {"a_view_turned_half_way", 100, -4, 1},
    {"a_point", 100, 0, 100},
    {"a_triangle", 3, 0.1f, 3},
};

TEST(RibStride, EveryFewPixelsOnceRibsWouldTouch)
{
    for (const StrideRow &row : STRIDES) {
        SCOPED_TRACE(row.name);
        Placement placement = ring_placement(row.points, 0.5 / sin(M_PI / row.points));
        FigureView view = {row.scale, 0, 0};
        EXPECT_EQ(rib_stride(placement, view), row.stride);
    }
}

}  // namespace
