// Our triangle filler against the library's polygon3d_f: the same bytes in
// the bitmap, flat, Gouraud and textured, on a table of edge cases, on
// thousands of random triangles and on the eel's mesh bent and placed at
// several scales; and the bitmaps and types it leaves to the library.

#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string>
#include <vector>

#include "figure/pose.h"         // current_outline
#include "figure/figure_file.h"  // load_figure
#include "mesh/mesh.h"           // build_mesh
#include "mesh/triangle_fill.h"
#include "support/demo_state.h"

namespace {

const int TYPES[] = {POLYTYPE_FLAT, POLYTYPE_GCOL, POLYTYPE_ATEX, POLYTYPE_ATEX_MASK};
const char *const TYPE_NAMES[] = {"flat", "gouraud", "texture", "masked texture"};
const int TYPE_COUNT = 4;
const int BACKGROUND = 7;

// A pair of 8-bit bitmaps, ours and the library's, in the background colour,
// clipped to clip (x, y, right, bottom, inclusive) when given; and a 16 by
// 16 texture of distinct texels, and one for the masked type with every
// third texel or so MASK_COLOR_8, which that type leaves undrawn.
struct Pair {
    BITMAP *ours, *theirs, *texture, *masked;

    Pair(int w, int h, const int *clip = nullptr)
    {
        init_library_for_tests();
        ours = create_bitmap_ex(8, w, h);
        theirs = create_bitmap_ex(8, w, h);
        texture = create_bitmap_ex(8, 16, 16);
        masked = create_bitmap_ex(8, 16, 16);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                texture->line[y][x] = (unsigned char)(16 * y + x);
                masked->line[y][x] = (x * 7 + y * 3) % 3 == 0 ? MASK_COLOR_8 : (unsigned char)(16 * y + x);
            }
        clear_to_color(ours, BACKGROUND);
        clear_to_color(theirs, BACKGROUND);
        if (clip) {
            set_clip_rect(ours, clip[0], clip[1], clip[2], clip[3]);
            set_clip_rect(theirs, clip[0], clip[1], clip[2], clip[3]);
        }
    }
    ~Pair()
    {
        destroy_bitmap(ours);
        destroy_bitmap(theirs);
        destroy_bitmap(texture);
        destroy_bitmap(masked);
    }

    // Draws the triangle into both, ours by fill_triangle.
    void draw(int type, V3D_f a, V3D_f b, V3D_f c)
    {
        BITMAP *texels = type == POLYTYPE_ATEX_MASK ? masked : texture;
        ASSERT_TRUE(triangle_fill_takes(ours, type, texels));
        fill_triangle(ours, type, texels, a, b, c);
        V3D_f *ring[3] = {&a, &b, &c};
        polygon3d_f(theirs, type, texels, 3, ring);
    }

    // The pixels where the two differ within x0..x1 by y0..y1 (cut to the
    // bitmaps), and the pixels the library drew there; both put back to the
    // background when `clear`.
    int differing(int *drawn, int x0 = 0, int y0 = 0, int x1 = 1 << 20, int y1 = 1 << 20, bool clear = true)
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, ours->w - 1);
        y1 = std::min(y1, ours->h - 1);
        int count = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                count += ours->line[y][x] != theirs->line[y][x];
                *drawn += theirs->line[y][x] != BACKGROUND;
                if (clear)
                    ours->line[y][x] = theirs->line[y][x] = BACKGROUND;
            }
        return count;
    }
};

// A corner: at (x, y), Gouraud index c, texture place (u, v).
V3D_f corner(float x, float y, int c = 0, float u = 0, float v = 0)
{
    return {x, y, 0, u, v, c};
}

// A triangle's corners with colours and texels worked out from the place:
// indices over the ramp's range, the texture a little under a texel a pixel,
// turned, so that u and v both run across rows and along them.
void dress(V3D_f *corners, int count)
{
    for (int k = 0; k < count; k++) {
        V3D_f &p = corners[k];
        p.c = 64 + (int)(fabs(p.x * 3 + p.y * 5)) % 128;
        p.u = 0.8f * p.x + 0.3f * p.y;
        p.v = -0.3f * p.x + 0.8f * p.y;
    }
}

struct Case {
    const char *name;
    float x[3], y[3];
};

// The edges and corners where a filler's rule shows.
const Case EDGE_CASES[] = {
    {"an ordinary triangle", {10.3f, 50.6f, 22.1f}, {6.2f, 17.9f, 40.4f}},
    {"a sliver along a slope", {10.2f, 50.7f, 50.9f}, {5.1f, 30.3f, 30.45f}},
    {"a sliver down a column", {20.5f, 20.6f, 20.55f}, {2, 40, 41}},
    {"a sliver along a row", {3, 60, 31}, {20.4f, 20.6f, 20.5f}},
    {"corners on pixel centres", {10, 20, 10}, {10, 10, 20}},
    {"corners on half pixels", {10.5f, 30.5f, 15.5f}, {10.5f, 20.5f, 35.5f}},
    {"a horizontal top edge", {10, 40, 25}, {10.5f, 10.5f, 30}},
    {"a horizontal bottom edge", {10, 40, 25.3f}, {30, 30, 8.2f}},
    {"a horizontal edge on a row", {10, 40, 20}, {10, 10, 25}},
    {"a vertical edge on a column", {20, 20, 40}, {5, 30, 17}},
    {"one pixel across", {20.5f, 21.8f, 20.9f}, {20.6f, 20.7f, 21.6f}},
    {"under a pixel, no centre inside", {20.1f, 20.4f, 20.2f}, {20.1f, 20.2f, 20.4f}},
    {"three corners in a line", {5, 25, 45}, {5, 15, 25}},
    {"two corners in one place", {12, 12, 40}, {8, 8, 30}},
    {"one point", {12, 12, 12}, {8, 8, 8}},
    {"off the bitmap, left and above", {-50, -10, -30}, {-40, -45, -5}},
    {"off the bitmap, right", {70, 130, 110}, {10, 20, 40}},
    {"off the bitmap, below", {10, 50, 30}, {60, 70, 90}},
    {"over the whole bitmap", {-100, 300, -20}, {-80, 20, 250}},
    {"across the left and top edges", {-12.5f, 30.2f, 8.7f}, {10.4f, -9.1f, 33.3f}},
    {"across the right and bottom edges", {40.5f, 90.2f, 55.7f}, {30.4f, 40.1f, 70.3f}},
    {"a corner far out to the left", {-16000, 30, 40}, {20, 10, 40}},
    {"a corner far out above", {30, 41, 20}, {-16000, 30, 35}},
    {"corners far out on both sides", {-20000, 20000, 30}, {5, 12, 40}},
    {"corners beyond the fixed range", {-40000, 40000, 30}, {-40000, 12, 40000}},
};

// Each case with its corners in every order, in each type, on a bitmap
// clipped inside and on one that is not.
TEST(TriangleFill, EdgeCasesAreTheLibrarys)
{
    const int clip[4] = {5, 4, 52, 41};
    for (const int *c : {(const int *)nullptr, clip}) {
        Pair pair(64, 48, c);
        for (const Case &cs : EDGE_CASES)
            for (int t = 0; t < TYPE_COUNT; t++)
                for (int order = 0; order < 6; order++) {
                    static const int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                                     {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
                    V3D_f p[3];
                    for (int k = 0; k < 3; k++)
                        p[k] = corner(cs.x[orders[order][k]], cs.y[orders[order][k]]);
                    dress(p, 3);
                    pair.draw(TYPES[t], p[0], p[1], p[2]);
                    int drawn = 0;
                    EXPECT_EQ(pair.differing(&drawn), 0)
                        << cs.name << ", " << TYPE_NAMES[t] << ", order " << order << (c ? ", clipped" : "");
                }
    }
}

// Counts worked by hand: the library's rule takes a pixel whose centre lies
// inside, or on a left or top edge.
TEST(TriangleFill, EdgeCasesDrawWhatTheRuleSays)
{
    Pair pair(64, 48);
    auto drawn_by = [&](const char *name) {
        const Case *cs = nullptr;
        for (const Case &c : EDGE_CASES)
            if (std::string(c.name) == name)
                cs = &c;
        EXPECT_TRUE(cs) << name;
        V3D_f p[3] = {corner(cs->x[0], cs->y[0], 200), corner(cs->x[1], cs->y[1], 200),
                      corner(cs->x[2], cs->y[2], 200)};
        fill_triangle(pair.ours, POLYTYPE_FLAT, nullptr, p[0], p[1], p[2]);
        int count = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                count += pair.ours->line[y][x] != BACKGROUND;
                pair.ours->line[y][x] = BACKGROUND;
            }
        return count;
    };
    // Rows 10..19, row y from column 10 to 29 - y: 10 + 9 + ... + 1.
    EXPECT_EQ(drawn_by("corners on pixel centres"), 55);
    EXPECT_EQ(drawn_by("one pixel across"), 1);  // pixel (21, 21)
    EXPECT_EQ(drawn_by("under a pixel, no centre inside"), 0);
    EXPECT_EQ(drawn_by("three corners in a line"), 0);
    EXPECT_EQ(drawn_by("one point"), 0);
    EXPECT_EQ(drawn_by("off the bitmap, right"), 0);
    EXPECT_EQ(drawn_by("over the whole bitmap"), 64 * 48);
}

// Random triangles over and around a small bitmap with a clipping
// rectangle inside it: a third with corners on whole or half pixels, a
// third small.
TEST(TriangleFill, RandomTrianglesAreTheLibrarys)
{
    const int clip[4] = {3, 2, 60, 45};
    Pair pair(64, 48, clip);
    std::mt19937 random(20270103);
    std::uniform_real_distribution<float> across(-24, 88), down(-24, 72), near(-2.5f, 2.5f);
    int drawn = 0;
    for (int t = 0; t < TYPE_COUNT; t++)
        for (int i = 0; i < 4000; i++) {
            V3D_f p[3];
            int kind = i % 3;
            for (int k = 0; k < 3; k++) {
                float x = across(random), y = down(random);
                if (kind == 1) {
                    x = floorf(x * 2) / 2;
                    y = floorf(y * 2) / 2;
                } else if (kind == 2 && k > 0) {
                    x = p[0].x + near(random);
                    y = p[0].y + near(random);
                }
                p[k] = corner(x, y);
            }
            dress(p, 3);
            pair.draw(TYPES[t], p[0], p[1], p[2]);
            ASSERT_EQ(pair.differing(&drawn), 0)
                << TYPE_NAMES[t] << " triangle " << i << ": (" << p[0].x << ", " << p[0].y << ") (" << p[1].x
                << ", " << p[1].y << ") (" << p[2].x << ", " << p[2].y << ")";
        }
    EXPECT_GT(drawn, TYPE_COUNT * 4000 * 40);  // most of them drew pixels, a third fewer masked
}

// The eel's mesh bent into an arc, some triangles turned over by a fold,
// at scales from a pixel and a half a triangle to several hundred pixels,
// partly off the bitmap, by fill_triangle and by fill_mesh_triangle (its
// edges shared); each triangle compared alone within its box, the library's
// pixels inside the box ours says it drew, and the bitmaps whole at the
// end.
TEST(TriangleFill, TheEelsTrianglesAreTheLibrarys)
{
    FigureData data;
    std::string problem;
    ASSERT_TRUE(load_figure(std::string(FIGURES_DIR) + "/eel.json", &data, &problem)) << problem;
    Figure figure = build_figure(data);
    Mesh mesh = build_mesh(current_outline(figure));
    index_mesh_edges(&mesh);
    ASSERT_GT(mesh.triangles.size(), 3000u);
    MeshFillEdges scratch;
    const std::vector<char> all_drawable(mesh.vertices.size(), 1);
    Pair pair(320, 200);
    BITMAP *checker = create_bitmap_ex(8, 16, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            checker->line[y][x] = (unsigned char)(((x / 8 + y / 8) % 2) ? 193 : 192);
    int drawn = 0, triangles = 0;
    for (double scale : {13.0, 37.0, 96.0}) {
        std::vector<V3D_f> corners;
        for (const PlanePoint &p : mesh.vertices) {
            // An arc about a centre below the figure, and a fold near x = 2.
            double turn = 0.15 * p.x(), radius = 6 - p.y() + (p.x() > 2 ? 0.4 * sin(9 * p.x()) : 0);
            double x = radius * sin(turn), y = 6 - radius * cos(turn);
            corners.push_back(corner((float)(40 + scale * x), (float)(60 + scale * y), 0, (float)(p.x() * 32),
                                     (float)(p.y() * 32)));
            corners.back().c = 64 + (int)(63 * fabs(sin(p.x())));
        }
        for (int t = 0; t < 3; t++)
            for (bool shared : {false, true}) {
                set_up_mesh_edges(&scratch, pair.ours, TYPES[t], mesh, corners, all_drawable);
                for (size_t k = 0; k < mesh.triangles.size(); k++) {
                    const std::array<int, 3> &tri = mesh.triangles[k];
                    const V3D_f &a = corners[tri[0]], &b = corners[tri[1]], &c = corners[tri[2]];
                    ASSERT_TRUE(triangle_fill_takes(pair.ours, TYPES[t], checker));
                    FillBox box = shared ? fill_mesh_triangle(pair.ours, TYPES[t], checker, mesh, k, a.c, scratch)
                                         : fill_triangle(pair.ours, TYPES[t], checker, a, b, c);
                    V3D_f pa = a, pb = b, pc = c;
                    V3D_f *ring[3] = {&pa, &pb, &pc};
                    polygon3d_f(pair.theirs, TYPES[t], checker, 3, ring);
                    int x0 = (int)floorf(std::min({a.x, b.x, c.x})) - 1,
                        x1 = (int)ceilf(std::max({a.x, b.x, c.x})) + 1;
                    int y0 = (int)floorf(std::min({a.y, b.y, c.y})) - 1,
                        y1 = (int)ceilf(std::max({a.y, b.y, c.y})) + 1;
                    int inside = 0, in_box = 0;
                    pair.differing(&in_box, box.x0, box.y0, box.x1 - 1, box.y1 - 1, false);
                    ASSERT_EQ(pair.differing(&inside, x0, y0, x1, y1), 0)
                        << TYPE_NAMES[t] << (shared ? ", edges shared" : "") << " at scale " << scale
                        << ", triangle " << k;
                    ASSERT_EQ(in_box, inside) << "the box misses a pixel of triangle " << k;
                    drawn += inside;
                    triangles++;
                }
            }
    }
    int outside = 0;
    EXPECT_EQ(pair.differing(&outside), 0);
    EXPECT_EQ(outside, 0);  // nothing drawn outside the boxes
    EXPECT_GT(drawn, triangles);
    destroy_bitmap(checker);
}

// What it leaves to the library: other depths, video-like bitmaps, no
// clipping, flat fills in another drawing mode, other types, textures it
// cannot read as the library's filler reads them.
TEST(TriangleFill, TakesOnlyWhatItDrawsAsTheLibraryDoes)
{
    init_library_for_tests();
    BITMAP *b8 = create_bitmap_ex(8, 32, 32), *b16 = create_bitmap_ex(16, 32, 32);
    BITMAP *texture = create_bitmap_ex(8, 16, 16), *odd = create_bitmap_ex(8, 12, 16);
    BITMAP *sub = create_sub_bitmap(b8, 4, 4, 20, 20), *tex16 = create_bitmap_ex(16, 16, 16);
    EXPECT_TRUE(triangle_fill_takes(b8, POLYTYPE_FLAT, nullptr));
    EXPECT_TRUE(triangle_fill_takes(b8, POLYTYPE_GCOL, nullptr));
    EXPECT_TRUE(triangle_fill_takes(b8, POLYTYPE_ATEX, texture));
    EXPECT_TRUE(triangle_fill_takes(sub, POLYTYPE_ATEX, texture));
    EXPECT_TRUE(triangle_fill_takes(b8, POLYTYPE_ATEX_MASK, texture));
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_ATEX_MASK, odd));
    EXPECT_FALSE(triangle_fill_takes(b16, POLYTYPE_FLAT, nullptr));
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_ATEX, nullptr));
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_ATEX, odd));
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_ATEX, tex16));
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_PTEX, texture));
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_GRGB, nullptr));
    drawing_mode(DRAW_MODE_XOR, nullptr, 0, 0);
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_FLAT, nullptr));
    EXPECT_TRUE(triangle_fill_takes(b8, POLYTYPE_GCOL, nullptr));  // the library's Gouraud rows ignore the mode
    solid_mode();
    b8->id |= BMP_ID_VIDEO;
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_FLAT, nullptr));
    b8->id &= ~BMP_ID_VIDEO;
    set_clip_state(b8, 0);
    EXPECT_FALSE(triangle_fill_takes(b8, POLYTYPE_FLAT, nullptr));
    for (BITMAP *b : {sub, b8, b16, texture, odd, tex16})
        destroy_bitmap(b);
}

}  // namespace
