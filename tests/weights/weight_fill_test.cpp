// The weight ramp: its entries for weights, and a triangle shaded from one
// corner's weight to the others' by the library's Gouraud filler.

#include <gtest/gtest.h>

#include "support/demo_state.h"
#include "weights/weight_fill.h"

namespace {

TEST(WeightFill, RampEntries)
{
    EXPECT_EQ(weight_colour(0), COLOUR_WEIGHT_FIRST);
    EXPECT_EQ(weight_colour(-1), COLOUR_WEIGHT_FIRST);
    EXPECT_EQ(weight_colour(1), COLOUR_WEIGHT_FIRST + COLOUR_WEIGHT_COUNT - 1);
    EXPECT_EQ(weight_colour(2), COLOUR_WEIGHT_FIRST + COLOUR_WEIGHT_COUNT - 1);
    EXPECT_EQ(weight_colour(0.5), COLOUR_WEIGHT_FIRST + 32);  // 31.5 rounds up

    RGB palette[256] = {};
    add_weight_colours(palette);
    EXPECT_EQ(palette[COLOUR_WEIGHT_FIRST].b, 36);                            // deep blue
    EXPECT_EQ(palette[COLOUR_WEIGHT_FIRST + COLOUR_WEIGHT_COUNT - 1].r, 63);  // yellow
    EXPECT_EQ(palette[COLOUR_WEIGHT_FIRST - 1].r, 0);                         // nothing outside the ramp
    EXPECT_EQ(palette[COLOUR_WEIGHT_FIRST + COLOUR_WEIGHT_COUNT].r, 0);
}

// One triangle, (0, 0) of bone 1 alone, (1, 0) and (0, 1) of bone 0 alone,
// at 100 pixels a unit: bone 1's weight runs from 1 at the first corner to 0
// along the far edge, and nothing is drawn outside the triangle.
TEST(WeightFill, ShadesEachTriangleFromItsCorners)
{
    init_library_for_tests();
    Mesh mesh;
    mesh.vertices = {{0, 0}, {1, 0}, {0, 1}};
    mesh.outline_count = 3;
    mesh.triangles = {{0, 1, 2}};
    WeightTable weights(3, 2);
    weights << 0, 1, 1, 0, 1, 0;
    BITMAP *b = create_bitmap_ex(8, 200, 200);
    clear_to_color(b, 0);
    draw_weight_fill(b, mesh, mesh.vertices, weights, 1, {100, 20, 20});
    int near_corner = getpixel(b, 22, 22), middle = getpixel(b, 45, 45), far_edge = getpixel(b, 68, 68);
    EXPECT_NEAR(near_corner, weight_colour(1), 3);
    EXPECT_NEAR(middle, weight_colour(0.5), 3);
    EXPECT_NEAR(far_edge, weight_colour(0), 3);
    EXPECT_GT(near_corner, middle);
    EXPECT_GT(middle, far_edge);
    EXPECT_EQ(getpixel(b, 100, 100), 0);  // beyond the far edge
    destroy_bitmap(b);
}

}  // namespace
