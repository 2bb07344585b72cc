// bbw: bounded biharmonic weights by an active-set solver on Eigen.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/bbw.h"

#include <math.h>     // fabs
#include <algorithm>  // std::min, std::max
#include <limits>     // infinity

#include <Eigen/SparseCholesky>                            // Eigen::SimplicialLDLT
#include <boost/geometry.hpp>                              // intersection, correct
#include <boost/geometry/geometries/linestring.hpp>        // linestring
#include <boost/geometry/geometries/multi_linestring.hpp>  // the clipped pieces
#include <boost/geometry/geometries/polygon.hpp>           // polygon

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef boost::geometry::model::polygon<PlanePoint> Polygon;
typedef boost::geometry::model::linestring<PlanePoint> Path;
typedef boost::geometry::model::multi_linestring<Path> Paths;

// Where an unknown of the box problem stands.
enum Bound { FREE, FIXED, AT_LOWER, AT_UPPER };

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The system of one active set: q's pattern, a row and column of every
// unknown not free replaced by the identity's (zeros kept in the pattern).
static SparseMatrix active_system(const SparseMatrix &q, const std::vector<Bound> &state)
{
    // Its values change below, through its iterators, which the check does not see.
    SparseMatrix a = q;  // NOLINT(performance-unnecessary-copy-initialization)
    for (int col = 0; col < a.outerSize(); col++)
        for (SparseMatrix::InnerIterator it(a, col); it; ++it)
            if (state[it.row()] != FREE || state[it.col()] != FREE)
                it.valueRef() = it.row() == it.col() ? 1.0 : 0.0;
    return a;
}

// Fix the active set, solve, add the violated bounds and release the wrong
// multipliers, until nothing changes.
bool solve_box_problem(const BoxProblem &problem, Eigen::VectorXd *x, int *iterations, std::string *error)
{
    const SparseMatrix &q = problem.q;
    long n = q.rows();
    std::vector<Bound> state(n);
    for (long i = 0; i < n; i++)
        state[i] = problem.fixed[i] ? FIXED : FREE;
    double scale = 0;  // the multipliers' tolerance is relative to q's diagonal
    for (long i = 0; i < n; i++)
        scale = std::max(scale, fabs(q.coeff(i, i)));
    double multiplier_tolerance = 1e-12 * scale, bound_tolerance = 1e-12;

    Eigen::SimplicialLDLT<SparseMatrix> solver;
    solver.analyzePattern(q);
    Eigen::VectorXd held(n), rhs(n);
    *iterations = 0;
    for (int round = 0; round < ACTIVE_SET_MAX_ITERATIONS; round++) {
        ++*iterations;
        for (long i = 0; i < n; i++)
            held[i] = state[i] == FIXED      ? problem.value[i]
                      : state[i] == AT_LOWER ? problem.lower
                      : state[i] == AT_UPPER ? problem.upper
                                             : 0.0;
        // The free rows: q_FF x_F = -q_FC x_C; the rest: x_C itself.
        rhs = -(q * held);
        for (long i = 0; i < n; i++)
            if (state[i] != FREE)
                rhs[i] = held[i];
        solver.factorize(active_system(q, state));
        if (solver.info() != Eigen::Success) {
            *error = "the bounded problem's system cannot be factored";
            return false;
        }
        *x = solver.solve(rhs);
        Eigen::VectorXd gradient = q * *x;
        bool changed = false;
        for (long i = 0; i < n; i++) {
            Bound next = state[i];
            if (state[i] == FREE && (*x)[i] < problem.lower - bound_tolerance)
                next = AT_LOWER;
            else if (state[i] == FREE && (*x)[i] > problem.upper + bound_tolerance)
                next = AT_UPPER;
            else if ((state[i] == AT_LOWER && gradient[i] < -multiplier_tolerance) ||
                     (state[i] == AT_UPPER && gradient[i] > multiplier_tolerance))
                next = FREE;  // a multiplier of the wrong sign: the bound is released
            changed = changed || next != state[i];
            state[i] = next;
        }
        if (!changed) {
            for (long i = 0; i < n; i++)
                if (state[i] != FIXED)
                    (*x)[i] = std::min(problem.upper, std::max(problem.lower, (*x)[i]));
            return true;
        }
    }
    *error = "the bounded problem's active set still changes after " + std::to_string(ACTIVE_SET_MAX_ITERATIONS) +
             " solves";
    return false;
}

// The distance from p to the segment, squared.
static double bone_distance2(const BoneSegment &bone, const PlanePoint &p)
{
    PlanePoint on = nearest_on_bone(bone, p);
    double dx = on.x() - p.x(), dy = on.y() - p.y();
    return dx * dx + dy * dy;
}

// The bones with each end that lies within tolerance of another bone's start
// moved onto it: a chain's bones, each summed from its start in floats, end
// a few units of the last float place away from the next one's start.
static std::vector<BoneSegment> joined_bones(const std::vector<BoneSegment> &bones, double tolerance)
{
    std::vector<BoneSegment> joined = bones;
    for (BoneSegment &bone : joined)
        for (const BoneSegment &next : bones) {
            double dx = next.start.x() - bone.end.x(), dy = next.start.y() - bone.end.y();
            if (dx * dx + dy * dy <= tolerance * tolerance)
                bone.end = next.start;
        }
    return joined;
}

// Each bone's part inside the outline, each piece split at its middle.
static std::vector<MeshSegment> clipped_bones(const Outline &outline, const std::vector<BoneSegment> &bones)
{
    Polygon polygon;
    polygon.outer().assign(outline.begin(), outline.end());
    boost::geometry::correct(polygon);
    std::vector<MeshSegment> segments;
    for (const BoneSegment &bone : bones) {
        Paths inside;
        boost::geometry::intersection(Path{bone.start, bone.end}, polygon, inside);
        for (const Path &piece : inside) {
            if (piece.size() < 2)
                continue;
            const PlanePoint &a = piece.front(), &b = piece.back();
            if (a.x() == b.x() && a.y() == b.y())
                continue;
            PlanePoint middle((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
            segments.push_back({a, middle});
            segments.push_back({middle, b});
        }
    }
    return segments;
}

// The barycentric coordinates of p in the triangle a, b, c.
static void barycentric(const PlanePoint &p, const PlanePoint &a, const PlanePoint &b, const PlanePoint &c,
                        double out[3])
{
    double area = triangle_area(a, b, c);
    out[0] = triangle_area(p, b, c) / area;
    out[1] = triangle_area(a, p, c) / area;
    out[2] = 1 - out[0] - out[1];
}

// The barycentric coordinates of the point of the triangle nearest to p,
// and its squared distance from p: p's own when inside, else the nearest
// point of the nearest edge.
static double nearest_in_triangle(const PlanePoint &p, const PlanePoint corners[3], double out[3])
{
    barycentric(p, corners[0], corners[1], corners[2], out);
    if (out[0] >= 0 && out[1] >= 0 && out[2] >= 0)
        return 0;
    double best = std::numeric_limits<double>::infinity();
    for (int e = 0; e < 3; e++) {
        BoneSegment edge = {corners[e], corners[(e + 1) % 3]};
        PlanePoint on = nearest_on_bone(edge, p);
        double d2 = bone_distance2(edge, p);
        if (d2 >= best)
            continue;
        best = d2;
        double ex = edge.end.x() - edge.start.x(), ey = edge.end.y() - edge.start.y();
        double length2 = ex * ex + ey * ey;
        double t = length2 > 0 ? ((on.x() - edge.start.x()) * ex + (on.y() - edge.start.y()) * ey) / length2 : 0;
        out[e] = 1 - t;
        out[(e + 1) % 3] = t;
        out[(e + 2) % 3] = 0;
    }
    return best;
}

// Every figure vertex's weights from the bbw triangle holding it, or the
// nearest.
static void interpolate_weights(const Mesh &from, const WeightTable &weights, const Mesh &to, WeightTable *out)
{
    out->setZero(to.vertices.size(), weights.cols());
    for (size_t v = 0; v < to.vertices.size(); v++) {
        const PlanePoint &p = to.vertices[v];
        double best = std::numeric_limits<double>::infinity(), best_share[3] = {1, 0, 0};
        size_t best_triangle = 0;
        for (size_t t = 0; t < from.triangles.size() && best > 0; t++) {
            const std::array<int, 3> &tri = from.triangles[t];
            const PlanePoint corners[3] = {from.vertices[tri[0]], from.vertices[tri[1]], from.vertices[tri[2]]};
            double share[3];
            double d2 = nearest_in_triangle(p, corners, share);
            if (d2 < best) {
                best = d2;
                best_triangle = t;
                std::copy(share, share + 3, best_share);
            }
        }
        const std::array<int, 3> &tri = from.triangles[best_triangle];
        for (int c = 0; c < 3; c++)
            out->row(v) += best_share[c] * weights.row(tri[c]);
    }
}

// Mesh, handles, one bounded solve per bone, rows normalised, then onto the
// figure's mesh.
bool bbw_weights(const Mesh &mesh, const std::vector<BoneSegment> &given_bones, BbwWeights *bbw,
                 std::string *error)
{
    if (given_bones.empty()) {
        *error = "bounded biharmonic weights need at least one bone";
        return false;
    }
    Outline outline(mesh.vertices.begin(), mesh.vertices.begin() + mesh.outline_count);
    double width = outline_width(outline);
    std::vector<BoneSegment> bones = joined_bones(given_bones, JOINT_TOLERANCE * width);
    std::vector<MeshSegment> segments = clipped_bones(outline, bones);
    if (segments.empty()) {
        *error = "no bone lies inside the outline";
        return false;
    }
    bbw->mesh = build_mesh_with_segments(outline, segments);
    if (bbw->mesh.triangles.empty()) {
        *error = "the outline with the bones cannot be meshed: bones cross";
        return false;
    }
    const Mesh &own = bbw->mesh;
    size_t n = own.vertices.size();
    double tolerance = HANDLE_TOLERANCE * width;
    bbw->handle.assign(n, -1);
    std::vector<char> fixed(n, 0);
    for (size_t i = 0; i < n; i++) {
        int on = 0;
        for (size_t j = 0; j < bones.size(); j++)
            if (bone_distance2(bones[j], own.vertices[i]) <= tolerance * tolerance) {
                on++;
                bbw->handle[i] = (int)j;
            }
        if (on > 1)
            bbw->handle[i] = -1;  // a joint: free
        fixed[i] = bbw->handle[i] >= 0;
    }

    SparseMatrix laplacian = cotangent_laplacian(own), mass = lumped_mass(own);
    Eigen::VectorXd inverse_mass = mass.diagonal().cwiseInverse();
    BoxProblem problem;
    problem.q = laplacian * inverse_mass.asDiagonal() * laplacian;
    problem.fixed = fixed;
    bbw->mesh_weights.resize(n, bones.size());
    bbw->iterations = 0;
    for (size_t j = 0; j < bones.size(); j++) {
        problem.value = Eigen::VectorXd::Zero(n);
        for (size_t i = 0; i < n; i++)
            if (bbw->handle[i] == (int)j)
                problem.value[i] = 1;
        Eigen::VectorXd w;
        int iterations;
        if (!solve_box_problem(problem, &w, &iterations, error))
            return false;
        bbw->iterations += iterations;
        bbw->mesh_weights.col(j) = w;
    }
    for (size_t i = 0; i < n; i++) {
        double sum = bbw->mesh_weights.row(i).sum();
        if (!(sum > 0)) {
            *error = "the bounded biharmonic solve gave a vertex no weight";
            return false;
        }
        bbw->mesh_weights.row(i) /= sum;
    }
    interpolate_weights(own, bbw->mesh_weights, mesh, &bbw->weights);
    return true;
}
