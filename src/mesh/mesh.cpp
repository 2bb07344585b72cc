// mesh: the outline's triangulation by CGAL, and the Jacobians of a
// placement.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/mesh.h"

#include <math.h>         // sqrt, fabs, hypot, ceil
#include <algorithm>      // std::sort, std::nth_element, std::max, std::rotate, std::reverse
#include <exception>      // std::exception
#include <stdint.h>       // int64_t, an edge's key
#include <unordered_map>  // each edge's index by its two vertices
#include <utility>        // std::pair

#include <CGAL/Constrained_Delaunay_triangulation_2.h>           // the outline's triangulation
#include <CGAL/Delaunay_mesh_face_base_2.h>                      // faces that know whether they are inside
#include <CGAL/Delaunay_mesh_size_criteria_2.h>                  // the size and shape bounds
#include <CGAL/Delaunay_mesh_vertex_base_2.h>                    // vertices the mesher can size
#include <CGAL/Delaunay_mesher_no_edge_refinement_2.h>           // refinement that keeps the outline's edges whole
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>  // exact orientation and circle tests on doubles
#include <CGAL/Triangulation_vertex_base_with_info_2.h>          // each vertex's place in the outline

#include "geometry/measures.h"  // outline_area, outline_is_simple

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;

// Where a vertex of the triangulation stands in the outline: its corner, -1
// for one added; and whether it was added on an outline edge.
struct VertexTag {
    int corner = -1;
    bool on_edge = false;
};

typedef CGAL::Triangulation_vertex_base_with_info_2<VertexTag, Kernel> TaggedVertex;
typedef CGAL::Delaunay_mesh_vertex_base_2<Kernel, TaggedVertex> MeshVertex;
typedef CGAL::Delaunay_mesh_face_base_2<Kernel> MeshFace;
typedef CGAL::Triangulation_data_structure_2<MeshVertex, MeshFace> MeshStructure;
// Crossing constraints would need new points: an outline that crosses itself
// is refused (an exception) rather than meshed with corners it does not have.
typedef CGAL::Constrained_Delaunay_triangulation_2<Kernel, MeshStructure,
                                                   CGAL::No_constraint_intersection_requiring_constructions_tag>
    Triangulation;
typedef CGAL::Delaunay_mesh_size_criteria_2<Triangulation> Criteria;

}  // namespace

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double SHAPE_BOUND = 0.125;  // CGAL's default: sin^2 of the smallest angle, about 20.7 degrees

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// (b - a) x (c - a) / 2.
double triangle_area(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    return ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x())) / 2;
}

// Where the ray from p along d first meets the segment a-b, as a multiple of
// d's length; a negative number when it does not.
static double ray_hit(const PlanePoint &p, double dx, double dy, const PlanePoint &a, const PlanePoint &b)
{
    double ex = b.x() - a.x(), ey = b.y() - a.y();
    double denominator = dx * ey - dy * ex;
    if (denominator == 0)
        return -1;  // parallel
    double wx = a.x() - p.x(), wy = a.y() - p.y();
    double t = (wx * ey - wy * ex) / denominator;
    double u = (wx * dy - wy * dx) / denominator;
    return u >= 0 && u <= 1 ? t : -1;
}

// Every corner's inward chord, then their median.
double outline_width(const Outline &outline)
{
    size_t n = outline.size();
    if (n < 3)
        return 0;
    // Inward is to the left of the way round for a positive area, as the
    // turn from +x toward +y goes, and to the right otherwise.
    double side = outline_area(outline) > 0 ? 1 : -1;
    std::vector<double> chords;
    for (size_t i = 0; i < n; i++) {
        const PlanePoint &before = outline[(i + n - 1) % n], &after = outline[(i + 1) % n];
        double tx = after.x() - before.x(), ty = after.y() - before.y();
        double length = sqrt(tx * tx + ty * ty);
        if (length == 0)
            continue;
        double dx = -side * ty / length, dy = side * tx / length;
        double chord = -1;
        for (size_t e = 0; e < n; e++) {
            if (e == i || (e + 1) % n == i)
                continue;  // the corner's own edges
            double t = ray_hit(outline[i], dx, dy, outline[e], outline[(e + 1) % n]);
            if (t > 0 && (chord < 0 || t < chord))
                chord = t;
        }
        if (chord > 0)
            chords.push_back(chord);
    }
    if (chords.empty())
        return 0;
    std::nth_element(chords.begin(), chords.begin() + (chords.size() - 1) / 2, chords.end());
    return chords[(chords.size() - 1) / 2];
}

// Into how many equal pieces the mesh cuts the outline edge from a to b: 1
// for an edge no longer than MESH_SPLIT_SHARE of the width, else the fewest
// no longer than size.
static int split_count(const PlanePoint &a, const PlanePoint &b, double width, double size)
{
    double length = hypot(b.x() - a.x(), b.y() - a.y());
    if (!(length > MESH_SPLIT_SHARE * width) || !(size > 0))
        return 1;
    return (int)ceil(length / size);
}

// The corners in the order CGAL takes them: the ring as it runs
// counter-clockwise in x/y, as given or from its last corner back to its
// first, so that either way round CGAL is given the same points in the same
// order (its triangulation of points on one circle, as mirrored pairs of
// skin points are, depends on the order). With each corner, the edge that
// leaves it that way.
static std::vector<std::pair<size_t, size_t>> insertion_order(const Outline &outline)
{
    size_t n = outline.size();
    bool forward = outline_area(outline) > 0;
    std::vector<std::pair<size_t, size_t>> order(n);
    for (size_t k = 0; k < n; k++) {
        size_t i = forward ? k : n - 1 - k;
        order[k] = {i, forward ? i : (i + n - 1) % n};
    }
    return order;
}

// Each triangle's edges in turn, a new index for each pair of vertices not
// met before.
void index_mesh_edges(Mesh *mesh)
{
    mesh->edges.clear();
    mesh->triangle_edges.clear();
    std::unordered_map<int64_t, int> index;
    index.reserve(mesh->triangles.size() * 2);
    int64_t count = (int64_t)mesh->vertices.size();
    for (const std::array<int, 3> &t : mesh->triangles) {
        std::array<int, 3> edges;
        for (int k = 0; k < 3; k++) {
            int a = t[(k + 2) % 3], b = t[k];
            int64_t key = (int64_t)std::min(a, b) * count + std::max(a, b);
            auto found = index.emplace(key, (int)mesh->edges.size());
            if (found.second)
                mesh->edges.push_back({a, b});
            edges[k] = found.first->second;
        }
        mesh->triangle_edges.push_back(edges);
    }
}

// The outline's points, each followed by the points added on its edge.
std::vector<int> mesh_boundary(const Mesh &mesh)
{
    if (!mesh.boundary.empty())
        return mesh.boundary;
    std::vector<int> ring;
    for (size_t i = 0; i < mesh.outline_count; i++)
        ring.push_back((int)i);
    return ring;
}

// A triangle's corners turned to start at its lowest index, order kept.
static std::array<int, 3> lowest_first(std::array<int, 3> t)
{
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

// CGAL's triangulation of the outline with the segments as further
// constraints, refined, then read out in canonical order; the mesh's size
// bound from width.
static Mesh mesh_with_constraints(const Outline &outline, const std::vector<MeshSegment> &segments, double width)
{
    Mesh mesh;
    mesh.vertices = outline;
    mesh.outline_count = outline.size();
    size_t n = outline.size();
    // Crossing edges are caught before CGAL, which would throw, and the web
    // build catches no exceptions.
    if (n < 3 || !outline_is_simple(outline))
        return mesh;

    double size = MESH_SIZE_SHARE * width;
    Triangulation triangulation;
    std::vector<Triangulation::Vertex_handle> corners(n);
    std::vector<std::vector<Triangulation::Vertex_handle>> splits(n);  // each edge's added points, in order
    try {
        Triangulation::Face_handle hint;
        std::vector<std::pair<size_t, size_t>> order = insertion_order(outline);
        for (const auto &[i, edge] : order) {
            corners[i] = triangulation.insert(Triangulation::Point(outline[i].x(), outline[i].y()), hint);
            if (corners[i]->info().corner != -1)
                return mesh;  // a corner given twice
            corners[i]->info().corner = (int)i;
            hint = corners[i]->face();
        }
        for (const auto &[i, edge] : order) {
            const PlanePoint &a = outline[edge], &b = outline[(edge + 1) % n];
            int pieces = split_count(a, b, width, size);
            // From the lower end, so that the edge's points do not depend on
            // which way round the outline runs.
            bool from_a = a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
            const PlanePoint &low = from_a ? a : b, &high = from_a ? b : a;
            splits[edge].resize(pieces - 1);
            for (int k = 1; k < pieces; k++) {
                double share = (double)k / pieces;
                Triangulation::Vertex_handle v = triangulation.insert(
                    Triangulation::Point(low.x() + share * (high.x() - low.x()),
                                         low.y() + share * (high.y() - low.y())),
                    hint);
                if (v->info().corner != -1 || v->info().on_edge)
                    return mesh;  // a corner or another edge's point on this edge: the outline touches itself
                v->info().on_edge = true;
                splits[edge][from_a ? k - 1 : pieces - 1 - k] = v;
                hint = v->face();
            }
        }
        // Each edge's pieces from the corner it leaves, as they were taken.
        for (const auto &[i, edge] : order) {
            std::vector<Triangulation::Vertex_handle> path = {corners[edge]};
            path.insert(path.end(), splits[edge].begin(), splits[edge].end());
            path.push_back(corners[(edge + 1) % n]);
            if (i != edge)
                std::reverse(path.begin(), path.end());
            for (size_t k = 0; k + 1 < path.size(); k++)
                triangulation.insert_constraint(path[k], path[k + 1]);
        }
    } catch (const std::exception &) {
        return mesh;  // the outline crosses itself (CGAL's Intersection_of_constraints_exception)
    }
    // A constraint through a corner is split there and is no longer one
    // edge: the outline touches itself.
    auto edges_whole = [&]() {
        for (size_t i = 0; i < n; i++) {
            Triangulation::Vertex_handle from = corners[i];
            for (Triangulation::Vertex_handle v : splits[i]) {
                if (!triangulation.is_edge(from, v))
                    return false;
                from = v;
            }
            if (!triangulation.is_edge(from, corners[(i + 1) % n]))
                return false;
        }
        return true;
    };
    if (!edges_whole())
        return mesh;
    try {
        for (const MeshSegment &segment : segments)
            triangulation.insert_constraint(Triangulation::Point(segment.start.x(), segment.start.y()),
                                            Triangulation::Point(segment.end.x(), segment.end.y()));
    } catch (const std::exception &) {
        return mesh;  // a segment crosses the outline or another segment
    }
    // A segment's end on an outline edge splits it: the edge is no longer one.
    if (!segments.empty() && !edges_whole())
        return mesh;

    // No seeds: every face inside the outline is meshed. The mesher is made
    // here rather than by CGAL's refine_Delaunay_mesh_2_without_edge_refinement,
    // whose mesher reads its seeds' mark before anything has set it (CGAL
    // 5.5); clear_seeds sets it.
    CGAL::Delaunay_mesher_no_edge_refinement_2<Triangulation, Criteria> mesher(triangulation,
                                                                               Criteria(SHAPE_BOUND, size));
    mesher.clear_seeds();
    mesher.refine_mesh();

    // The added vertices, sorted, numbered after the outline's.
    std::vector<std::pair<PlanePoint, Triangulation::Vertex_handle>> added;
    for (auto v = triangulation.finite_vertices_begin(); v != triangulation.finite_vertices_end(); ++v)
        if (v->info().corner < 0)
            added.push_back({PlanePoint(v->point().x(), v->point().y()), v});
    std::sort(added.begin(), added.end(), [](const auto &a, const auto &b) {
        return a.first.x() < b.first.x() || (a.first.x() == b.first.x() && a.first.y() < b.first.y());
    });
    for (size_t k = 0; k < added.size(); k++) {
        added[k].second->info().corner = (int)(n + k);
        mesh.vertices.push_back(added[k].first);
    }
    for (size_t i = 0; i < n; i++) {
        mesh.boundary.push_back((int)i);
        for (Triangulation::Vertex_handle v : splits[i])
            mesh.boundary.push_back(v->info().corner);
    }

    // CGAL's faces are counter-clockwise in its x/y, which is ours.
    for (auto f = triangulation.finite_faces_begin(); f != triangulation.finite_faces_end(); ++f)
        if (f->is_in_domain())
            mesh.triangles.push_back(lowest_first(
                {f->vertex(0)->info().corner, f->vertex(1)->info().corner, f->vertex(2)->info().corner}));
    std::sort(mesh.triangles.begin(), mesh.triangles.end());
    return mesh;
}

// The outline alone.
Mesh build_mesh(const Outline &outline)
{
    return mesh_with_constraints(outline, {}, outline_width(outline));
}

// The distance from p to the segment a-b, squared, and where along it the
// nearest point lies (0 at a, 1 at b).
static double segment_distance2(const PlanePoint &p, const PlanePoint &a, const PlanePoint &b, double *along)
{
    double dx = b.x() - a.x(), dy = b.y() - a.y();
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2 : 0;
    t = std::min(1.0, std::max(0.0, t));
    *along = t;
    double ex = a.x() + t * dx - p.x(), ey = a.y() + t * dy - p.y();
    return ex * ex + ey * ey;
}

// The ends on the outline made its corners, each segment cut into pieces
// no longer than the mesh's size bound, then the mesh of both.
Mesh build_mesh_with_segments(const Outline &outline, const std::vector<MeshSegment> &segments)
{
    double width = outline_width(outline);
    double size = MESH_SIZE_SHARE * width;
    double tolerance = SEGMENT_END_TOLERANCE * width;
    // Each edge's new corners, by where along the edge they lie.
    std::vector<std::vector<std::pair<double, PlanePoint>>> on_edge(outline.size());
    for (const MeshSegment &segment : segments)
        for (const PlanePoint &end : {segment.start, segment.end})
            for (size_t e = 0; e < outline.size(); e++) {
                const PlanePoint &a = outline[e], &b = outline[(e + 1) % outline.size()];
                double along;
                if (segment_distance2(end, a, b, &along) > tolerance * tolerance)
                    continue;
                if (along > 0 && along < 1)
                    on_edge[e].push_back({along, end});
                break;  // on a corner already, or made one
            }
    Outline ring;
    for (size_t e = 0; e < outline.size(); e++) {
        ring.push_back(outline[e]);
        std::sort(on_edge[e].begin(), on_edge[e].end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &corner : on_edge[e])
            if (!(corner.second.x() == ring.back().x() && corner.second.y() == ring.back().y()))
                ring.push_back(corner.second);
    }
    std::vector<MeshSegment> pieces;
    for (const MeshSegment &segment : segments) {
        double dx = segment.end.x() - segment.start.x(), dy = segment.end.y() - segment.start.y();
        int count = std::max(1, (int)ceil(sqrt(dx * dx + dy * dy) / size));
        PlanePoint from = segment.start;
        for (int k = 1; k <= count; k++) {
            PlanePoint to = k == count ? segment.end
                                       : PlanePoint(segment.start.x() + dx * k / count,
                                                    segment.start.y() + dy * k / count);
            pieces.push_back({from, to});
            from = to;
        }
    }
    return mesh_with_constraints(ring, pieces, width);
}

// B^-1 = [[b22, -b12], [-b21, b11]] / det B, with the bind edges
// e1 = b - a, e2 = c - a as the columns of B.
BindTriangle bind_triangle(const PlanePoint bind[3])
{
    double b11 = bind[1].x() - bind[0].x(), b21 = bind[1].y() - bind[0].y();
    double b12 = bind[2].x() - bind[0].x(), b22 = bind[2].y() - bind[0].y();
    double det = b11 * b22 - b12 * b21;
    double inverse_det = 1 / det;
    return {{b22 * inverse_det, -b12 * inverse_det, -b21 * inverse_det, b11 * inverse_det}, inverse_det, det / 2};
}

// Each triangle's corners at bind.
std::vector<BindTriangle> bind_triangles(const Mesh &mesh)
{
    std::vector<BindTriangle> bind;
    bind.reserve(mesh.triangles.size());
    for (const std::array<int, 3> &t : mesh.triangles) {
        const PlanePoint corners[3] = {mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]};
        bind.push_back(bind_triangle(corners));
    }
    return bind;
}

TriangleStrain triangle_strain(const PlanePoint bind[3], const PlanePoint placed[3])
{
    return placed_strain(bind_triangle(bind), placed);
}

// J = P B^-1, P's columns the placed edges; then its determinant, singular
// values and energy in closed form.
TriangleStrain placed_strain(const BindTriangle &bind, const PlanePoint placed[3])
{
    double p11 = placed[1].x() - placed[0].x(), p21 = placed[1].y() - placed[0].y();
    double p12 = placed[2].x() - placed[0].x(), p22 = placed[2].y() - placed[0].y();
    const double *inv = bind.inverse;
    double p = p11 * inv[0] + p12 * inv[2], q = p11 * inv[1] + p12 * inv[3];
    double r = p21 * inv[0] + p22 * inv[2], s = p21 * inv[1] + p22 * inv[3];

    TriangleStrain strain;
    strain.bind_area = bind.area;
    strain.det = (p11 * p22 - p12 * p21) * bind.inverse_det;
    double e = (p + s) / 2, f = (p - s) / 2, g = (r + q) / 2, h = (r - q) / 2;
    double turning = sqrt(e * e + h * h), stretching = sqrt(f * f + g * g);
    strain.s1 = turning + stretching;
    strain.s2 = fabs(turning - stretching);
    double frobenius = p * p + q * q + r * r + s * s;
    // At least 0, as it is exactly: a rigid triangle's rounding may leave a
    // few units of the last place below it.
    strain.energy = std::max(0.0, frobenius * (1 + 1 / (strain.det * strain.det)) - 4);
    return strain;
}

// Each triangle's bind shape, then its strain.
std::vector<TriangleStrain> mesh_strains(const Mesh &mesh, const std::vector<PlanePoint> &placed)
{
    return mesh_strains(mesh, bind_triangles(mesh), placed);
}

// placed_strain of two triangles side by side, u's corners then w's: lane
// by lane the same operations.
static inline void pair_strains(const BindTriangle &u, const BindTriangle &w,
                                const PlanePoint *const corners[2][3], TriangleStrain strains[2])
{
    const PlanePoint *const *a = corners[0], *const *b = corners[1];
    Lanes ax = {a[0]->x(), b[0]->x()}, ay = {a[0]->y(), b[0]->y()};
    Lanes p11 = Lanes{a[1]->x(), b[1]->x()} - ax, p21 = Lanes{a[1]->y(), b[1]->y()} - ay;
    Lanes p12 = Lanes{a[2]->x(), b[2]->x()} - ax, p22 = Lanes{a[2]->y(), b[2]->y()} - ay;
    Lanes i0 = {u.inverse[0], w.inverse[0]}, i1 = {u.inverse[1], w.inverse[1]};
    Lanes i2 = {u.inverse[2], w.inverse[2]}, i3 = {u.inverse[3], w.inverse[3]};
    Lanes p = p11 * i0 + p12 * i2, q = p11 * i1 + p12 * i3;
    Lanes r = p21 * i0 + p22 * i2, s = p21 * i1 + p22 * i3;
    Lanes det = (p11 * p22 - p12 * p21) * Lanes{u.inverse_det, w.inverse_det};
    const Lanes half = {0.5, 0.5}, one = {1, 1};  // times a half: the halving placed_strain's / 2 rounds alike
    Lanes e = (p + s) * half, f = (p - s) * half, g = (r + q) * half, h = (r - q) * half;
    Lanes turning = lanes_sqrt(e * e + h * h), stretching = lanes_sqrt(f * f + g * g);
    Lanes s1 = turning + stretching, gap = turning - stretching;
    Lanes frobenius = p * p + q * q + r * r + s * s;
    Lanes energy = frobenius * (one + one / (det * det)) - Lanes{4, 4};
    // Lane by lane, each lane named: a lane read by a counted index goes
    // through memory.
    strains[0] = {u.area, det[0], s1[0], fabs(gap[0]), std::max(0.0, energy[0])};
    strains[1] = {w.area, det[1], s1[1], fabs(gap[1]), std::max(0.0, energy[1])};
}

// Each triangle's placed corners against its bind shape.
std::vector<TriangleStrain> mesh_strains(const Mesh &mesh, const std::vector<BindTriangle> &bind,
                                         const std::vector<PlanePoint> &placed)
{
    std::vector<TriangleStrain> strains;
    mesh_strains(mesh, bind, placed, &strains);
    return strains;
}

// Two triangles at a time, into the vector as it is.
void mesh_strains(const Mesh &mesh, const std::vector<BindTriangle> &bind, const std::vector<PlanePoint> &placed,
                  std::vector<TriangleStrain> *strains)
{
    size_t count = mesh.triangles.size(), k = 0;
    strains->resize(count);
    TriangleStrain *out = strains->data();
    for (; k + 1 < count; k += 2) {
        const std::array<int, 3> &t = mesh.triangles[k], &u = mesh.triangles[k + 1];
        const PlanePoint *const corners[2][3] = {{&placed[t[0]], &placed[t[1]], &placed[t[2]]},
                                                 {&placed[u[0]], &placed[u[1]], &placed[u[2]]}};
        pair_strains(bind[k], bind[k + 1], corners, &out[k]);
    }
    if (k < count) {
        const std::array<int, 3> &t = mesh.triangles[k];
        const PlanePoint now[3] = {placed[t[0]], placed[t[1]], placed[t[2]]};
        out[k] = placed_strain(bind[k], now);
    }
}

// Counts, means and extremes over the triangles.
MeshMeasures measure_strains(const std::vector<TriangleStrain> &strains)
{
    MeshMeasures m = {0, 0, 0, 1, 0};
    double weighted = 0, weight = 0;
    bool first = true;
    for (const TriangleStrain &s : strains) {
        m.area_min = first ? s.det : std::min(m.area_min, s.det);
        first = false;
        if (s.det <= 0) {
            m.flipped++;
            continue;
        }
        weighted += s.bind_area * s.energy;
        weight += s.bind_area;
        m.distortion_max = std::max(m.distortion_max, s.energy);
        m.conformal_max = std::max(m.conformal_max, s.s1 / s.s2);
    }
    if (weight > 0)
        m.distortion_mean = weighted / weight;
    return m;
}
