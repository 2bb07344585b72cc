// The fills drawn by the library's polygons: each triangle in its
// distortion's colour or black, the checker's squares carried with the
// triangles, and nothing outside them.

#include <gtest/gtest.h>

#include <set>

#include "mesh/mesh_fill.h"
#include "support/demo_state.h"

namespace {

// The unit square as two triangles, (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1).
Mesh square_pair()
{
    Mesh pair;
    pair.vertices = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    pair.outline_count = 4;
    pair.triangles = {{0, 1, 2}, {1, 3, 2}};
    return pair;
}

// 100 pixels a unit, the square's corner at pixel (20, 20).
const FigureView view = {100, 20, 20};

BITMAP *blank()
{
    init_library_for_tests();
    BITMAP *b = create_bitmap_ex(8, 300, 200);
    clear_to_color(b, 0);
    return b;
}

// The first triangle stretched along x by 1.25, the second turned over:
// (1, 1) taken to (0.5, 0.5), across the shared edge.
TEST(MeshFill, DistortionColoursEachTriangleAndBlacksTheFlipped)
{
    Mesh pair = square_pair();
    std::vector<PlanePoint> placed = {{0, 0}, {1.25, 0}, {0, 1}, {0.5, 0.5}};
    std::vector<TriangleStrain> strains = mesh_strains(pair, placed);
    ASSERT_GT(strains[0].det, 0);
    ASSERT_LT(strains[1].det, 0);
    int stretched = distortion_colour(strains[0]);
    EXPECT_GT(stretched, COLOUR_RAMP_FIRST);  // not white
    EXPECT_LT(stretched, COLOUR_RAMP_FIRST + COLOUR_RAMP_COUNT - 1);  // nor full red
    EXPECT_EQ(distortion_colour(strains[1]), COLOUR_FLIPPED);

    BITMAP *b = blank();
    draw_mesh_fill(b, FILL_DISTORTION, pair, placed, strains, view);
    EXPECT_EQ(getpixel(b, 20 + 100, 20 + 10), stretched);  // near (1.0, 0.1): the first alone
    EXPECT_EQ(getpixel(b, 20 + 60, 20 + 48), COLOUR_FLIPPED);  // (0.6, 0.48): inside both, the flipped drawn last
    EXPECT_EQ(getpixel(b, 20 + 140, 20 + 10), 0);  // beyond (1.25, 0)
    EXPECT_EQ(getpixel(b, 20 + 100, 20 + 90), 0);  // where (1, 1) was
    destroy_bitmap(b);

    // A rigid triangle is white, beyond the scale red.
    TriangleStrain rigid = {0.5, 1, 1, 1, 1e-17}, far = {0.5, 9, 3, 3, 99};
    EXPECT_EQ(distortion_colour(rigid), COLOUR_RAMP_FIRST);
    EXPECT_EQ(distortion_colour(far), COLOUR_RAMP_FIRST + COLOUR_RAMP_COUNT - 1);
}

// Moved by one square's width, the board moves with it, a square on:
// the pixel pattern is the same, shifted; and only the checker's colours are
// drawn, inside the square alone.
TEST(MeshFill, CheckerTravelsWithTheTriangles)
{
    Mesh pair = square_pair();
    std::vector<PlanePoint> shifted;
    for (const PlanePoint &p : pair.vertices)
        shifted.push_back(PlanePoint(p.x() + CHECKER_SQUARE, p.y()));
    BITMAP *still = blank(), *moved = blank();
    draw_mesh_fill(still, FILL_CHECKER, pair, pair.vertices, mesh_strains(pair, pair.vertices), view);
    draw_mesh_fill(moved, FILL_CHECKER, pair, shifted, mesh_strains(pair, shifted), view);
    int dx = (int)(CHECKER_SQUARE * view.scale);
    std::set<int> colours;
    int differing = 0;
    for (int y = 0; y < still->h; y++)
        for (int x = 0; x < still->w; x++) {
            int c = getpixel(still, x, y);
            colours.insert(c);
            bool in_square = x >= 20 && x < 120 && y >= 20 && y < 120;
            if (!in_square)
                EXPECT_EQ(c, 0) << x << "," << y;
            // Away from the edges, where the filler's rounding may differ.
            if (x >= 22 && x < 118 && y >= 22 && y < 118 && getpixel(moved, x + dx, y) != c)
                differing++;
        }
    EXPECT_EQ(colours, (std::set<int>{0, COLOUR_CHECKER_LIGHT, COLOUR_CHECKER_DARK}));
    EXPECT_LT(differing, 96 * 2) << "of " << 96 * 96;  // at most a seam a pixel wide where a square's edge rounds the other way
    destroy_bitmap(still);
    destroy_bitmap(moved);
}

}  // namespace
