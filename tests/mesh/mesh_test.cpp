// The mesh of the demo's figure as a triangulation of its outline, the same
// on every run, and the five measures against moves whose Jacobians are
// known: rigid, a uniform scale, and a hand-made pair of triangles.

#include <gtest/gtest.h>
#include <math.h>

#include <map>
#include <utility>

#include "figure/pose.h"
#include "mesh/mesh.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

// The demo's outline in its start pose, the bind pose every method binds to.
Outline demo_outline()
{
    reset_demo_state();
    return current_outline(*start_demo_figure());
}

// The even-odd rule: whether a ray from p toward +x crosses the outline an
// odd number of times.
bool inside(const Outline &outline, const PlanePoint &p)
{
    bool odd = false;
    for (size_t i = 0, n = outline.size(); i < n; i++) {
        const PlanePoint &a = outline[i], &b = outline[(i + 1) % n];
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            odd = !odd;
    }
    return odd;
}

// The mesh's vertices turned by (c, s), scaled and moved.
std::vector<PlanePoint> moved(const Mesh &mesh, double c, double s, double scale, double tx, double ty)
{
    std::vector<PlanePoint> placed;
    for (const PlanePoint &p : mesh.vertices)
        placed.push_back(PlanePoint(scale * (c * p.x() - s * p.y()) + tx, scale * (s * p.x() + c * p.y()) + ty));
    return placed;
}

// Every triangle counter-clockwise and not degenerate, every outline edge an
// edge of one triangle, every other edge shared by exactly two with opposite
// directions, the outline's corners kept exactly and the added vertices
// inside; the triangles' areas adding up to the outline's.
TEST(Mesh, DemoFigureIsATriangulationOfItsOutline)
{
    Outline outline = demo_outline();
    Mesh mesh = build_mesh(outline);
    ASSERT_EQ(mesh.outline_count, outline.size());
    ASSERT_GE(mesh.vertices.size(), outline.size());
    for (size_t i = 0; i < outline.size(); i++) {
        EXPECT_EQ(mesh.vertices[i].x(), outline[i].x()) << i;
        EXPECT_EQ(mesh.vertices[i].y(), outline[i].y()) << i;
    }
    EXPECT_GE(mesh.triangles.size(), 500u);
    EXPECT_LE(mesh.triangles.size(), 2000u);

    std::map<std::pair<int, int>, int> directed;  // each directed edge, counted
    double total = 0, smallest = 1e300;
    for (const auto &t : mesh.triangles) {
        for (int i = 0; i < 3; i++) {
            ASSERT_GE(t[i], 0);
            ASSERT_LT(t[i], (int)mesh.vertices.size());
            directed[{t[i], t[(i + 1) % 3]}]++;
        }
        double area = triangle_area(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]);
        smallest = std::min(smallest, area);
        total += area;
    }
    // Not degenerate: no sliver below a millionth of the mean triangle.
    EXPECT_GT(smallest, 1e-6 * total / mesh.triangles.size());
    EXPECT_NEAR(total, fabs(outline_area(outline)), 1e-9);

    // The outline runs one way round; its edges in the triangles run the way
    // that puts the inside on their left.
    int n = (int)outline.size();
    bool forward = outline_area(outline) > 0;
    for (int i = 0; i < n; i++) {
        int a = i, b = (i + 1) % n;
        std::pair<int, int> inside = forward ? std::make_pair(a, b) : std::make_pair(b, a);
        std::pair<int, int> outside = {inside.second, inside.first};
        EXPECT_EQ(directed[inside], 1) << "outline edge " << i;
        EXPECT_EQ(directed.count(outside) ? directed[outside] : 0, 0) << "outline edge " << i;
        directed.erase(inside);
    }
    for (const auto &e : directed) {
        EXPECT_EQ(e.second, 1) << e.first.first << "-" << e.first.second;
        auto back = directed.find({e.first.second, e.first.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << e.first.first << "-" << e.first.second;
    }
    for (size_t v = outline.size(); v < mesh.vertices.size(); v++) {
        EXPECT_TRUE(inside(outline, mesh.vertices[v])) << v;
    }
}

// A square meshed with its corners and edges, and outlines that cannot be:
// those keep their corners and get no triangles.
TEST(Mesh, OutlinesThatCannotBeMeshedWholeGetNoTriangles)
{
    struct Case {
        const char *name;
        Outline outline;
    } cases[] = {
        {"too_few", {{0, 0}, {1, 0}}},
        {"repeated_corner", {{0, 0}, {2, 0}, {2, 0}, {0, 2}}},
        {"bow_tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
        {"corner_on_edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = build_mesh(c.outline);
        EXPECT_EQ(mesh.vertices.size(), c.outline.size());
        EXPECT_TRUE(mesh.triangles.empty());
    }
    Mesh square = build_mesh({{0, 0}, {0, 1}, {1, 1}, {1, 0}});  // clockwise in x/y
    EXPECT_FALSE(square.triangles.empty());
    double total = 0;
    for (const auto &t : square.triangles)
        total += triangle_area(square.vertices[t[0]], square.vertices[t[1]], square.vertices[t[2]]);
    EXPECT_NEAR(total, 1, 1e-12);
}

// Turned, moved and scaled as a whole, every triangle changes alike.
TEST(Mesh, RigidMoveIsUndistortedAndAUniformScaleScalesBothWays)
{
    Mesh mesh = build_mesh(demo_outline());
    double angle = 0.7;
    MeshMeasures rigid = measure_strains(mesh_strains(mesh, moved(mesh, cos(angle), sin(angle), 1, 3.5, -2)));
    EXPECT_EQ(rigid.flipped, 0);
    EXPECT_NEAR(rigid.distortion_mean, 0, 1e-9);
    EXPECT_NEAR(rigid.distortion_max, 0, 1e-9);
    EXPECT_NEAR(rigid.conformal_max, 1, 1e-9);
    EXPECT_NEAR(rigid.area_min, 1, 1e-9);

    std::vector<TriangleStrain> scaled = mesh_strains(mesh, moved(mesh, cos(angle), sin(angle), 2, 1, 1));
    for (const TriangleStrain &s : scaled) {
        EXPECT_NEAR(s.s1, 2, 1e-9);
        EXPECT_NEAR(s.s2, 2, 1e-9);
    }
    MeshMeasures doubled = measure_strains(scaled);
    EXPECT_EQ(doubled.flipped, 0);
    EXPECT_NEAR(doubled.distortion_max, 4.5, 1e-9);  // 4 + 4 + 1/4 + 1/4 - 4
    EXPECT_NEAR(doubled.area_min, 4, 1e-9);
}

// Two triangles of a unit square, (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1),
// both of area 1/2. The first is stretched by J = [[2, 0], [0, 1]]: s = 2
// and 1, energy 4 + 1 + 1/4 + 1 - 4 = 9/4, shear 2, det 2. The second by a
// shear J = [[1, -1], [0, 1]]: |J|^2 = 3, det 1, energy 3 + 3 - 4 = 2,
// s1 / s2 = (3 + sqrt 5) / 2; or turned over by J = [[3, 1], [-2, -1]],
// det -1.
TEST(Mesh, HandMadePairGivesTheFiveMeasures)
{
    Mesh pair;
    pair.vertices = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    pair.outline_count = 4;
    pair.triangles = {{0, 1, 2}, {1, 3, 2}};
    const double golden_square = (3 + sqrt(5.0)) / 2;
    struct Case {
        const char *name;
        PlanePoint fourth;  // where (1, 1) goes; (0,0) (1,0) (0,1) go to (0,0) (2,0) (0,1)
        MeshMeasures expected;
    } cases[] = {
        {"sheared", {1, 1}, {0, (2.25 + 2) / 2, 2.25, golden_square, 1}},
        {"turned_over", {3, -1}, {1, 2.25, 2.25, 2, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MeshMeasures m = measure_strains(mesh_strains(pair, {{0, 0}, {2, 0}, {0, 1}, c.fourth}));
        EXPECT_EQ(m.flipped, c.expected.flipped);
        EXPECT_DOUBLE_EQ(m.distortion_mean, c.expected.distortion_mean);
        EXPECT_DOUBLE_EQ(m.distortion_max, c.expected.distortion_max);
        EXPECT_DOUBLE_EQ(m.conformal_max, c.expected.conformal_max);
        EXPECT_DOUBLE_EQ(m.area_min, c.expected.area_min);
    }
}

}  // namespace
