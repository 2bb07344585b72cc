// heat: bone-heat weights, solved with Eigen over the bind mesh.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/heat.h"

#include <stdio.h>    // snprintf
#include <algorithm>  // std::min, std::max, std::sort
#include <limits>     // infinity
#include <utility>    // std::pair

#include <Eigen/SparseCholesky>                      // Eigen::SimplicialLDLT
#include <boost/geometry.hpp>                        // covered_by, correct
#include <boost/geometry/geometries/linestring.hpp>  // linestring
#include <boost/geometry/geometries/polygon.hpp>     // polygon

#include "weights/laplacian.h"  // cotangent_laplacian, lumped_mass

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef boost::geometry::model::polygon<PlanePoint> Polygon;
typedef boost::geometry::model::linestring<PlanePoint> Path;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The projection onto the bone's line, clamped to the segment.
PlanePoint nearest_on_bone(const BoneSegment &bone, const PlanePoint &p)
{
    double dx = bone.end.x() - bone.start.x(), dy = bone.end.y() - bone.start.y();
    double length2 = dx * dx + dy * dy;
    if (length2 == 0)
        return bone.start;
    double t = ((p.x() - bone.start.x()) * dx + (p.y() - bone.start.y()) * dy) / length2;
    t = std::min(1.0, std::max(0.0, t));
    return PlanePoint(bone.start.x() + t * dx, bone.start.y() + t * dy);
}

// Start joint and start + (dx, dy), from the bones' float fields in double.
std::vector<BoneSegment> bone_segments_of(const Pose &pose)
{
    std::vector<BoneSegment> bones;
    for (const Bone &bone : pose.bones)
        bones.push_back(
            {PlanePoint(bone.x, bone.y), PlanePoint((double)bone.x + bone.dx, (double)bone.y + bone.dy)});
    return bones;
}

// The mesh's boundary ring as a polygon, turned the way Boost.Geometry
// expects: the points added on the outline's edges are on it exactly, where
// the bind pose has put them.
static Polygon outline_polygon(const Mesh &mesh)
{
    Polygon polygon;
    for (int i : mesh_boundary(mesh))
        polygon.outer().push_back(mesh.vertices[i]);
    boost::geometry::correct(polygon);
    return polygon;
}

// Every vertex's nearest visible bone (-1 for none) and its squared distance:
// the bones tried nearest first (the lower index of equals), so that the
// first one seen is the one, and the costly test of sight is mostly made
// once.
static void find_nearest_bones(const Mesh &mesh, const std::vector<BoneSegment> &bones, std::vector<int> *nearest,
                               std::vector<double> *distance2)
{
    Polygon outline = outline_polygon(mesh);
    size_t n = mesh.vertices.size();
    nearest->assign(n, -1);
    distance2->assign(n, std::numeric_limits<double>::infinity());
    std::vector<std::pair<double, size_t>> order(bones.size());  // (squared distance, bone)
    std::vector<PlanePoint> ons(bones.size());
    for (size_t i = 0; i < n; i++) {
        const PlanePoint &v = mesh.vertices[i];
        for (size_t j = 0; j < bones.size(); j++) {
            ons[j] = nearest_on_bone(bones[j], v);
            double dx = ons[j].x() - v.x(), dy = ons[j].y() - v.y();
            order[j] = {dx * dx + dy * dy, j};
        }
        std::sort(order.begin(), order.end());
        for (const std::pair<double, size_t> &bone : order) {
            double d2 = bone.first;
            bool visible = d2 == 0 ? boost::geometry::covered_by(v, outline)
                                   : boost::geometry::covered_by(Path{v, ons[bone.second]}, outline);
            if (visible) {
                (*nearest)[i] = (int)bone.second;
                (*distance2)[i] = d2;
                break;
            }
        }
    }
}

// Solve, then clamp, drop and renormalise row by row.
bool bone_heat_weights(const Mesh &mesh, const std::vector<BoneSegment> &bones, WeightTable *weights,
                       std::string *error)
{
    if (bones.empty()) {
        *error = "bone heat needs at least one bone";
        return false;
    }
    size_t n = mesh.vertices.size();
    std::vector<int> nearest;
    std::vector<double> distance2;
    find_nearest_bones(mesh, bones, &nearest, &distance2);

    SparseMatrix mass = lumped_mass(mesh);
    Eigen::VectorXd heat = Eigen::VectorXd::Zero(n);  // the diagonal of M H
    bool any_visible = false;
    for (size_t i = 0; i < n; i++)
        if (nearest[i] >= 0) {
            double d2 = std::max(distance2[i], MIN_BONE_DISTANCE * MIN_BONE_DISTANCE);
            heat[i] = mass.coeff(i, i) * HEAT_COUPLING / d2;
            any_visible = true;
        }
    if (!any_visible) {
        *error = "no mesh vertex sees a bone from inside the outline";
        return false;
    }

    SparseMatrix system = cotangent_laplacian(mesh);
    for (size_t i = 0; i < n; i++)
        system.coeffRef(i, i) += heat[i];
    Eigen::SimplicialLDLT<SparseMatrix> solver(system);
    if (solver.info() != Eigen::Success) {
        *error = "the bone-heat system cannot be factored: a part of the mesh sees no bone";
        return false;
    }

    weights->resize(n, bones.size());
    for (size_t j = 0; j < bones.size(); j++) {
        Eigen::VectorXd source = Eigen::VectorXd::Zero(n);
        for (size_t i = 0; i < n; i++)
            if (nearest[i] == (int)j)
                source[i] = heat[i];
        weights->col(j) = solver.solve(source);
    }
    for (size_t i = 0; i < n; i++) {
        double sum = 0;
        for (size_t j = 0; j < bones.size(); j++) {
            double w = std::min(1.0, std::max(0.0, (*weights)(i, j)));
            if (w < MIN_WEIGHT)
                w = 0;
            (*weights)(i, j) = w;
            sum += w;
        }
        // The weights sum to about 1 before the clamp, so at least one is
        // near 1 / bones and survives it; a row of zeros would be a failed
        // solve.
        if (!(sum > 0)) {
            *error = "the bone-heat solve gave a vertex no weight";
            return false;
        }
        for (size_t j = 0; j < bones.size(); j++)
            (*weights)(i, j) /= sum;
    }
    return true;
}

// Header, then a row per kind and vertex.
std::string weights_csv_text(const std::vector<NamedWeights> &kinds)
{
    std::string text = "weights,vertex";
    char cell[40];
    long bones = kinds.empty() ? 0 : kinds[0].weights->cols();
    for (long j = 0; j < bones; j++) {
        snprintf(cell, sizeof cell, ",bone%ld", j + 1);
        text += cell;
    }
    text += "\n";
    for (const NamedWeights &kind : kinds) {
        const WeightTable &weights = *kind.weights;
        for (long i = 0; i < weights.rows(); i++) {
            snprintf(cell, sizeof cell, ",%ld", i);
            text += kind.name;
            text += cell;
            for (long j = 0; j < bones; j++) {
                snprintf(cell, sizeof cell, ",%.17g", weights(i, j));
                text += cell;
            }
            text += "\n";
        }
    }
    return text;
}
