// The fills drawn by the library's polygons: each triangle in its
// distortion's colour or black, the checker's squares carried with the
// triangles, and nothing outside them; the same with the mesh's edges
// shared, and every pixel drawn noted.

#include <gtest/gtest.h>

#include <math.h>

#include <random>
#include <set>

#include "draw/view.h"  // drawn_rows
#include "mesh/mesh_fill.h"
#include "platform/i_frame.h"  // DrawnRows, i_drawn_at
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

// The whole fill: the triangles not flipped, then the flipped ones, as a
// placement's figure draws them around its lines.
void draw_whole_fill(BITMAP *b, MeshFill fill, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                     const std::vector<TriangleStrain> &strains, const FigureView &view)
{
    draw_mesh_fill(b, fill, mesh, placed, strains, view);
    draw_flipped_fill(b, fill, mesh, placed, strains, view);
}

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
    EXPECT_GT(stretched, COLOUR_RAMP_FIRST);                          // not white
    EXPECT_LT(stretched, COLOUR_RAMP_FIRST + COLOUR_RAMP_COUNT - 1);  // nor full red
    EXPECT_EQ(distortion_colour(strains[1]), COLOUR_FLIPPED);

    // Stretched by 1.25 along x: (1.25^2 + 1)(1 + 1 / 1.25^2) - 4 = 0.2025,
    // 0.10125 of the scale, 6.38 of the ramp's 63 steps.
    EXPECT_EQ(stretched, COLOUR_RAMP_FIRST + 6);

    BITMAP *b = blank();
    draw_whole_fill(b, FILL_DISTORTION, pair, placed, strains, view);
    EXPECT_EQ(getpixel(b, 20 + 100, 20 + 10), COLOUR_RAMP_FIRST + 6);  // near (1.0, 0.1): the first alone
    EXPECT_EQ(getpixel(b, 20 + 60, 20 + 48), COLOUR_FLIPPED);  // (0.6, 0.48): inside both, the flipped drawn last
    EXPECT_EQ(getpixel(b, 20 + 140, 20 + 10), 0);              // beyond (1.25, 0)
    EXPECT_EQ(getpixel(b, 20 + 100, 20 + 90), 0);              // where (1, 1) was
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
    EXPECT_LT(differing, 96 * 2)
        << "of " << 96 * 96;  // at most a seam a pixel wide where a square's edge rounds the other way
    destroy_bitmap(still);
    destroy_bitmap(moved);
}

// A strain of the given energy, not flipped.
TriangleStrain strain_of(double energy)
{
    return {0.5, 1, 1, 1, energy};
}

// The ramp's ends are white and pure red, and its steps round half up: an
// energy of 1 is 31.5 of the 63 steps from white.
TEST(MeshFill, DistortionRampEndsAndHalfSteps)
{
    RGB palette[256] = {};
    add_fill_colours(palette);
    const RGB &white = palette[COLOUR_RAMP_FIRST], &red = palette[COLOUR_RAMP_FIRST + 63];
    EXPECT_EQ((std::vector<int>{white.r, white.g, white.b}), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ((std::vector<int>{red.r, red.g, red.b}), (std::vector<int>{63, 0, 0}));
    const RGB &middle = palette[COLOUR_RAMP_FIRST + 32];
    EXPECT_EQ((std::vector<int>{middle.r, middle.g, middle.b}), (std::vector<int>{63, 31, 31}));

    const struct {
        double energy;
        int step;
    } steps[] = {
        {0, 0},         {-1e-12, 0},  // a rigid triangle's rounding
        {0.25, 8},                    // 7.875 steps
        {1 - 1e-9, 31}, {1, 32},      // just under the half step, and on it
        {2, 63},        {1e9, 63},   {NAN, 63},
    };
    for (const auto &step : steps)
        EXPECT_EQ(distortion_colour(strain_of(step.energy)), COLOUR_RAMP_FIRST + step.step) << step.energy;
}

// The checker's first texel is light: the bind pose's origin, a corner of
// the square on a pixel centre, is drawn light, and the first dark square
// begins CHECKER_SQUARE on, 25 pixels at 100 a unit.
TEST(MeshFill, CheckerStartsLightAtTheBindOrigin)
{
    init_library_for_tests();
    BITMAP *texture = create_bitmap_ex(8, CHECKER_TEXTURE_SIZE, CHECKER_TEXTURE_SIZE);
    paint_checker_texture(texture);
    EXPECT_EQ(texture->line[0][0], COLOUR_CHECKER_LIGHT);
    EXPECT_EQ(texture->line[0][7], COLOUR_CHECKER_LIGHT);
    EXPECT_EQ(texture->line[0][8], COLOUR_CHECKER_DARK);
    EXPECT_EQ(texture->line[8][0], COLOUR_CHECKER_DARK);
    EXPECT_EQ(texture->line[8][8], COLOUR_CHECKER_LIGHT);
    destroy_bitmap(texture);

    Mesh pair = square_pair();
    BITMAP *b = blank();
    draw_mesh_fill(b, FILL_CHECKER, pair, pair.vertices, mesh_strains(pair, pair.vertices), view);
    EXPECT_EQ(getpixel(b, 20, 20), COLOUR_CHECKER_LIGHT);
    EXPECT_EQ(getpixel(b, 44, 20), COLOUR_CHECKER_LIGHT);
    EXPECT_EQ(getpixel(b, 46, 20), COLOUR_CHECKER_DARK);
    EXPECT_EQ(getpixel(b, 20, 46), COLOUR_CHECKER_DARK);
    EXPECT_EQ(getpixel(b, 46, 46), COLOUR_CHECKER_LIGHT);
    destroy_bitmap(b);
}

// The second triangle squeezed flat, (1, 1) placed on the diagonal: its
// area is 0, it is counted as flipped, and it shows, in black, though it
// covers no pixel.
TEST(MeshFill, ATriangleSqueezedFlatIsFlippedAndShows)
{
    Mesh pair = square_pair();
    std::vector<PlanePoint> placed = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0.5}};
    placed[1] = PlanePoint(1, 0);
    std::vector<TriangleStrain> strains = mesh_strains(pair, placed);
    // (1, 0), (0.5, 0.5), (0, 1) lie on one line.
    EXPECT_EQ(strains[1].det, 0);
    EXPECT_EQ(measure_strains(strains).flipped, 1);
    EXPECT_EQ(distortion_colour(strains[1]), COLOUR_FLIPPED);
    for (MeshFill fill : {FILL_DISTORTION, FILL_CHECKER}) {
        BITMAP *b = blank();
        draw_whole_fill(b, fill, pair, placed, strains, view);
        for (int k = 0; k <= 10; k++)  // along the diagonal from (1, 0) to (0, 1)
            EXPECT_EQ(getpixel(b, 20 + 100 - 10 * k, 20 + 10 * k), COLOUR_FLIPPED) << fill_names[fill] << " " << k;
        destroy_bitmap(b);
    }
}

// A flipped triangle drawn first in the mesh and folded under its
// neighbour still shows: drawn after it, edged in black.
TEST(MeshFill, FlippedTrianglesShowOverTheirNeighbours)
{
    Mesh pair = square_pair();
    pair.triangles = {{1, 3, 2}, {0, 1, 2}};  // the one that flips first
    std::vector<PlanePoint> placed = {{0, 0}, {1, 0}, {0, 1}, {0.3, 0.3}};
    std::vector<TriangleStrain> strains = mesh_strains(pair, placed);
    ASSERT_LT(strains[0].det, 0);
    ASSERT_GT(strains[1].det, 0);
    for (MeshFill fill : {FILL_DISTORTION, FILL_CHECKER}) {
        BITMAP *b = blank();
        draw_whole_fill(b, fill, pair, placed, strains, view);
        EXPECT_EQ(getpixel(b, 20 + 30, 20 + 30), COLOUR_FLIPPED) << fill_names[fill];  // its corner (0.3, 0.3)
        EXPECT_EQ(getpixel(b, 20 + 50, 20 + 50), COLOUR_FLIPPED)
            << fill_names[fill];  // on its edge from (1, 0) to (0, 1)
        EXPECT_NE(getpixel(b, 20 + 20, 20 + 20), COLOUR_FLIPPED) << fill_names[fill];  // the neighbour alone
        if (fill == FILL_DISTORTION)
            EXPECT_EQ(getpixel(b, 20 + 42, 20 + 42), COLOUR_FLIPPED);  // inside it
        destroy_bitmap(b);
    }
}

// A grid of small triangles, a tenth of a unit apart, and its vertices
// shaken until many turn over.
Mesh shaken_grid(std::vector<PlanePoint> *placed)
{
    const int N = 12;
    Mesh grid;
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++)
            grid.vertices.push_back(PlanePoint(x * 0.1, y * 0.1));
    for (int y = 0; y + 1 < N; y++)
        for (int x = 0; x + 1 < N; x++) {
            int v = y * N + x;
            grid.triangles.push_back({v, v + 1, v + N});
            grid.triangles.push_back({v + 1, v + N + 1, v + N});
        }
    std::mt19937 random(20270103);
    std::uniform_real_distribution<double> shake(-0.07, 0.07);
    for (const PlanePoint &p : grid.vertices)
        placed->push_back(PlanePoint(p.x() + shake(random), p.y() + shake(random)));
    return grid;
}

// On the shaken grid, every triangle that the measures count flipped shows
// black at each of its corners.
TEST(MeshFill, EveryFlippedTriangleShows)
{
    std::vector<PlanePoint> placed;
    Mesh grid = shaken_grid(&placed);
    std::vector<TriangleStrain> strains = mesh_strains(grid, placed);
    int flipped = measure_strains(strains).flipped;
    ASSERT_GT(flipped, 20);
    const FigureView small = {30, 20, 20};  // 3 pixels between neighbours
    for (MeshFill fill : {FILL_DISTORTION, FILL_CHECKER}) {
        BITMAP *b = blank();
        draw_whole_fill(b, fill, grid, placed, strains, small);
        int shown = 0;
        for (size_t k = 0; k < grid.triangles.size(); k++) {
            if (strains[k].det > 0)
                continue;
            bool black = true;
            for (int v : grid.triangles[k]) {
                int x = (int)floor(small.x + small.scale * placed[v].x() + 0.5);
                int y = (int)floor(small.y + small.scale * placed[v].y() + 0.5);
                black = black && getpixel(b, x, y) == COLOUR_FLIPPED;
            }
            shown += black;
        }
        EXPECT_EQ(shown, flipped) << fill_names[fill];
        destroy_bitmap(b);
    }
}

// The shaken grid's fills, at a few pixels a triangle and at many, with
// the mesh's edges indexed (each set up once for the two triangles beside
// it) and without: the same bytes; and every pixel drawn lies where the
// fill noted that it drew, both ways.
TEST(MeshFill, SharedEdgesDrawTheSameAndNoteWhatTheyDraw)
{
    std::vector<PlanePoint> placed;
    Mesh grid = shaken_grid(&placed);
    Mesh indexed = grid;
    index_mesh_edges(&indexed);
    std::vector<TriangleStrain> strains = mesh_strains(grid, placed);
    static DrawnRows noted;
    for (const FigureView &v : {FigureView{30, 20, 20}, FigureView{240, -40, -30}})
        for (MeshFill fill : {FILL_DISTORTION, FILL_CHECKER}) {
            BITMAP *drawn[2];
            for (int shared = 0; shared < 2; shared++) {
                BITMAP *b = drawn[shared] = blank();
                i_forget_drawn(&noted);
                drawn_rows = &noted;
                draw_whole_fill(b, fill, shared ? indexed : grid, placed, strains, v);
                drawn_rows = nullptr;
                int unnoted = 0;
                for (int y = 0; y < b->h; y++)
                    for (int x = 0; x < b->w; x++)
                        unnoted += getpixel(b, x, y) != 0 && !i_drawn_at(&noted, x, y);
                EXPECT_EQ(unnoted, 0) << fill_names[fill] << " at scale " << v.scale << (shared ? ", shared" : "");
            }
            int differing = 0, painted = 0;
            for (int y = 0; y < drawn[0]->h; y++)
                for (int x = 0; x < drawn[0]->w; x++) {
                    differing += getpixel(drawn[0], x, y) != getpixel(drawn[1], x, y);
                    painted += getpixel(drawn[0], x, y) != 0;
                }
            EXPECT_EQ(differing, 0) << fill_names[fill] << " at scale " << v.scale;
            EXPECT_GT(painted, 1000);
            destroy_bitmap(drawn[0]);
            destroy_bitmap(drawn[1]);
        }
}

// Whether pixel (x, y)'s centre lies in the triangle a, b, c (either
// turn), within a hair.
bool inside(double x, double y, const double (&t)[3][2])
{
    double side[3];
    for (int k = 0; k < 3; k++) {
        const double *p = t[k], *q = t[(k + 1) % 3];
        side[k] = ((q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])) / hypot(q[0] - p[0], q[1] - p[1]);
    }
    const double hair = 0.01;
    return (side[0] >= -hair && side[1] >= -hair && side[2] >= -hair) ||
           (side[0] <= hair && side[1] <= hair && side[2] <= hair);
}

// One corner far outside the pane, above, below and to either side:
// within the filler's reach the triangle is drawn, and nothing outside it;
// beyond it, nothing at all.
TEST(MeshFill, ACornerFarOutsideDrawsNothingOutsideTheTriangle)
{
    const struct {
        const char *where;
        double x, y;
    } far[] = {{"above", 0.7, -60}, {"below", 0.6, 60}, {"left", -60, 0.4}, {"right", 60, 0.7}};
    for (double reach : {1.0, 3.0}) {  // 6,000 pixels out, and 18,000: past the 2^14 the fills draw to
        for (const auto &f : far) {
            Mesh one;
            one.vertices = {{0.2, 0.3}, {1.3, 0.5}, {f.x * reach, f.y * reach}};
            one.outline_count = 3;
            one.triangles = {{0, 1, 2}};
            double t[3][2];
            for (int k = 0; k < 3; k++) {
                t[k][0] = view.x + view.scale * one.vertices[k].x();
                t[k][1] = view.y + view.scale * one.vertices[k].y();
            }
            for (MeshFill fill : {FILL_DISTORTION, FILL_CHECKER}) {
                BITMAP *b = blank();
                draw_whole_fill(b, fill, one, one.vertices, mesh_strains(one, one.vertices), view);
                int drawn = 0, outside = 0;
                for (int y = 0; y < b->h; y++)
                    for (int x = 0; x < b->w; x++)
                        if (getpixel(b, x, y) != 0) {
                            drawn++;
                            outside += !inside(x, y, t);
                        }
                EXPECT_EQ(outside, 0) << f.where << ", " << fill_names[fill] << ", reach " << reach;
                if (reach == 1.0)
                    EXPECT_GT(drawn, 500) << f.where << ", " << fill_names[fill];
                else
                    EXPECT_EQ(drawn, 0) << f.where << ", " << fill_names[fill];
                destroy_bitmap(b);
            }
        }
    }
}

}  // namespace
