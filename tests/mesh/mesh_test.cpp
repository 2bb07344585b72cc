// The mesh of the demo's figure and of a sparse strip as triangulations of
// their outlines, the same on every run and either way round, in a canonical
// order, and the five measures against moves whose Jacobians are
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

// The strip [0, 10] x [-0.75, 0.75] by twelve points 2 units apart along its
// sides, counter-clockwise in x/y: every edge longer than it is wide but its
// ends, which are as long.
Outline sparse_strip()
{
    Outline outline;
    for (int x = 0; x <= 10; x += 2)
        outline.push_back({(double)x, -0.75});
    for (int x = 10; x >= 0; x -= 2)
        outline.push_back({(double)x, 0.75});
    return outline;
}

// The smallest angle of any triangle of the mesh, in degrees, and its
// longest edge.
void triangle_bounds(const Mesh &mesh, double *smallest_angle, double *longest_edge)
{
    *smallest_angle = 180;
    *longest_edge = 0;
    for (const auto &t : mesh.triangles)
        for (int i = 0; i < 3; i++) {
            const PlanePoint &a = mesh.vertices[t[i]], &b = mesh.vertices[t[(i + 1) % 3]],
                             &c = mesh.vertices[t[(i + 2) % 3]];
            double ux = b.x() - a.x(), uy = b.y() - a.y(), vx = c.x() - a.x(), vy = c.y() - a.y();
            *smallest_angle = std::min(*smallest_angle,
                                       atan2(fabs(ux * vy - uy * vx), ux * vx + uy * vy) * 180 / M_PI);
            *longest_edge = std::max(*longest_edge, hypot(ux, uy));
        }
}

// Every triangle counter-clockwise and not degenerate, every piece of the
// boundary ring an edge of one triangle, every other edge shared by exactly
// two with opposite directions, the outline's corners kept exactly, the
// ring's added points on the outline's edges in order and the other added
// vertices inside; the triangles' areas adding up to the outline's.
void expect_triangulation_of(const Outline &outline, const Mesh &mesh)
{
    ASSERT_EQ(mesh.outline_count, outline.size());
    ASSERT_GE(mesh.vertices.size(), outline.size());
    for (size_t i = 0; i < outline.size(); i++) {
        EXPECT_EQ(mesh.vertices[i].x(), outline[i].x()) << i;
        EXPECT_EQ(mesh.vertices[i].y(), outline[i].y()) << i;
    }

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

    // The ring holds the outline's points in order, and between two of them
    // only points of the edge that joins them, in order along it.
    std::vector<int> ring = mesh_boundary(mesh);
    std::vector<bool> on_ring(mesh.vertices.size(), false);
    size_t corner = 0;
    double along = 0;
    for (int v : ring) {
        on_ring[v] = true;
        if (v < (int)outline.size()) {
            EXPECT_EQ(v, (int)corner) << "the ring's corners in the outline's order";
            corner++;
            along = 0;
            continue;
        }
        const PlanePoint &a = outline[corner - 1], &b = outline[corner % outline.size()], &p = mesh.vertices[v];
        double ex = b.x() - a.x(), ey = b.y() - a.y(), length2 = ex * ex + ey * ey;
        double share = ((p.x() - a.x()) * ex + (p.y() - a.y()) * ey) / length2;
        EXPECT_NEAR(((p.x() - a.x()) * ey - (p.y() - a.y()) * ex) / sqrt(length2), 0, 1e-12) << v;
        EXPECT_GT(share, along) << v;
        EXPECT_LT(share, 1) << v;
        along = share;
    }
    EXPECT_EQ(corner, outline.size());

    // The ring runs the outline's way round; its pieces in the triangles run
    // the way that puts the inside on their left.
    int n = (int)ring.size();
    bool forward = outline_area(outline) > 0;
    for (int i = 0; i < n; i++) {
        int a = ring[i], b = ring[(i + 1) % n];
        std::pair<int, int> inside = forward ? std::make_pair(a, b) : std::make_pair(b, a);
        std::pair<int, int> outside = {inside.second, inside.first};
        EXPECT_EQ(directed[inside], 1) << "boundary piece " << i;
        EXPECT_EQ(directed.count(outside) ? directed[outside] : 0, 0) << "boundary piece " << i;
        directed.erase(inside);
    }
    for (const auto &e : directed) {
        EXPECT_EQ(e.second, 1) << e.first.first << "-" << e.first.second;
        auto back = directed.find({e.first.second, e.first.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << e.first.first << "-" << e.first.second;
    }
    for (size_t v = outline.size(); v < mesh.vertices.size(); v++)
        if (!on_ring[v])
            EXPECT_TRUE(inside(outline, mesh.vertices[v])) << v;
}

// The demo's outline is dense enough to be meshed with its edges whole.
TEST(Mesh, DemoFigureIsATriangulationOfItsOutline)
{
    Outline outline = demo_outline();
    Mesh mesh = build_mesh(outline);
    expect_triangulation_of(outline, mesh);
    EXPECT_EQ(mesh.boundary.size(), outline.size());
    EXPECT_GE(mesh.triangles.size(), 500u);
    EXPECT_LE(mesh.triangles.size(), 2000u);
}

// Twelve points 2 units apart around a strip 1.5 wide: without its edges cut
// it would get no point inside, and ten slivers from side to side. Cut into
// pieces no longer than the mesher's size, it is meshed as finely as a dense
// outline, to CGAL's shape bound (about 20.7 degrees).
TEST(Mesh, LongOutlineEdgesAreCutForTheMesh)
{
    Outline outline = sparse_strip();
    Mesh mesh = build_mesh(outline);
    expect_triangulation_of(outline, mesh);
    double size = MESH_SIZE_SHARE * outline_width(outline);
    std::vector<int> ring = mesh_boundary(mesh);
    EXPECT_EQ(ring.size(), 10 * 8 + 2 * 6u);  // 2 / 8 and 1.5 / 6 are the pieces no longer than 0.27
    for (size_t i = 0; i < ring.size(); i++) {
        const PlanePoint &a = mesh.vertices[ring[i]], &b = mesh.vertices[ring[(i + 1) % ring.size()]];
        EXPECT_LE(hypot(b.x() - a.x(), b.y() - a.y()), size) << i;
    }
    double smallest_angle, longest_edge;
    triangle_bounds(mesh, &smallest_angle, &longest_edge);
    EXPECT_GE(smallest_angle, 20.7);
    EXPECT_LE(longest_edge, 1.5 * size);
    EXPECT_GT(mesh.vertices.size(), 3 * ring.size());  // points inside as well
}

// The same outline given either way round is the same shape: the same
// width, the same number of triangles and the same added vertices, on the
// demo's outline (whose mirrored pairs of points lie on circles, where
// CGAL's triangulation depends on the order it is given them) and the cut
// strip.
TEST(Mesh, EitherWayRoundGivesTheSameMesh)
{
    for (const Outline &outline : {demo_outline(), sparse_strip()}) {
        Outline reversed(outline.rbegin(), outline.rend());
        EXPECT_EQ(outline_width(reversed), outline_width(outline));
        Mesh forward = build_mesh(outline), backward = build_mesh(reversed);
        EXPECT_EQ(backward.triangles.size(), forward.triangles.size());
        ASSERT_EQ(backward.vertices.size(), forward.vertices.size());
        for (size_t v = outline.size(); v < forward.vertices.size(); v++) {
            EXPECT_EQ(backward.vertices[v].x(), forward.vertices[v].x()) << v;
            EXPECT_EQ(backward.vertices[v].y(), forward.vertices[v].y()) << v;
        }
    }
}

// The canonical order: the added vertices by rising x, those of equal x by
// rising y (the strip's ends are cut into points of one x, and its start end
// runs down the ring); each triangle counter-clockwise from its lowest index;
// the triangles sorted.
TEST(Mesh, CanonicalOrderOfVerticesAndTriangles)
{
    Mesh mesh = build_mesh(sparse_strip());
    int equal_x = 0;
    for (size_t v = mesh.outline_count + 1; v < mesh.vertices.size(); v++) {
        const PlanePoint &a = mesh.vertices[v - 1], &b = mesh.vertices[v];
        EXPECT_TRUE(a.x() < b.x() || (a.x() == b.x() && a.y() < b.y())) << v;
        equal_x += a.x() == b.x();
    }
    EXPECT_GE(equal_x, 10);  // both ends' cuts at least
    for (size_t k = 0; k < mesh.triangles.size(); k++) {
        const auto &t = mesh.triangles[k];
        EXPECT_LT(t[0], t[1]) << k;
        EXPECT_LT(t[0], t[2]) << k;
        EXPECT_GT(triangle_area(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]), 0) << k;
        if (k > 0)
            EXPECT_LT(mesh.triangles[k - 1], t) << k;
    }
}

// Each edge once: a triangle's three name its own corners' pairs, each
// inner edge lies between two triangles and each edge of the boundary
// ring under one, as many as the ring has, and a disc has V + T - 1.
TEST(Mesh, IndexedEdgesAreEachEdgeOnce)
{
    for (const Outline &outline : {demo_outline(), sparse_strip()}) {
        Mesh mesh = build_mesh(outline);
        index_mesh_edges(&mesh);
        ASSERT_EQ(mesh.triangle_edges.size(), mesh.triangles.size());
        std::vector<int> uses(mesh.edges.size(), 0);
        for (size_t k = 0; k < mesh.triangles.size(); k++)
            for (int e = 0; e < 3; e++) {
                int a = mesh.triangles[k][(e + 2) % 3], b = mesh.triangles[k][e];
                const std::array<int, 2> &edge = mesh.edges.at(mesh.triangle_edges[k][e]);
                EXPECT_EQ(std::minmax(edge[0], edge[1]), std::minmax(a, b)) << k << " " << e;
                uses[mesh.triangle_edges[k][e]]++;
            }
        std::map<int, int> by_uses;
        for (int u : uses)
            by_uses[u]++;
        EXPECT_EQ(by_uses.size(), 2u);
        EXPECT_EQ(by_uses[1], (int)mesh_boundary(mesh).size());
        EXPECT_EQ(mesh.edges.size(), mesh.vertices.size() + mesh.triangles.size() - 1);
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

// The whole mesh's strains, taken two triangles at a time, are each
// triangle's own, to the last bit: under a bend that gives every triangle
// other numbers, and with an odd count, whose last triangle is alone.
TEST(Mesh, MeshStrainsAreEachTrianglesOwn)
{
    Mesh mesh = build_mesh(demo_outline());
    mesh.triangles.pop_back();
    ASSERT_EQ(mesh.triangles.size() % 2, 1u);
    std::vector<PlanePoint> placed;
    for (const PlanePoint &p : mesh.vertices)
        placed.push_back(PlanePoint(p.x() + 0.3 * p.y() * p.y(), p.y() - 0.2 * p.x() * p.y()));
    std::vector<TriangleStrain> strains = mesh_strains(mesh, placed);
    ASSERT_EQ(strains.size(), mesh.triangles.size());
    for (size_t k = 0; k < strains.size(); k++) {
        const std::array<int, 3> &t = mesh.triangles[k];
        const PlanePoint bind[3] = {mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]};
        const PlanePoint now[3] = {placed[t[0]], placed[t[1]], placed[t[2]]};
        TriangleStrain own = triangle_strain(bind, now);
        EXPECT_EQ(strains[k].bind_area, own.bind_area) << "triangle " << k;
        EXPECT_EQ(strains[k].det, own.det) << "triangle " << k;
        EXPECT_EQ(strains[k].s1, own.s1) << "triangle " << k;
        EXPECT_EQ(strains[k].s2, own.s2) << "triangle " << k;
        EXPECT_EQ(strains[k].energy, own.energy) << "triangle " << k;
    }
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
