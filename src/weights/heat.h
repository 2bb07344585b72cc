// heat: automatic skinning weights by bone heat (Baran and Popovic 2007,
// "Automatic rigging and animation of 3D characters", section 4), on the
// bind pose's triangle mesh, for any number of bones.
//
// Each bone's weights are the steady temperature of the mesh when that bone
// is held at 1 and the others at 0, every vertex coupled to its nearest
// visible bone as to a heat source:
//
//   (L + M H) w_j = M H p_j      for each bone j
//
//   L     the cotangent Laplacian, positive semi-definite (laplacian.h)
//   M     the lumped mass matrix: a third of the area of the triangles
//         around each vertex
//   H     diagonal: H_ii = c / d_i^2, c = 1, d_i the distance from vertex i
//         to its nearest visible bone, taken as at least MIN_BONE_DISTANCE;
//         H_ii = 0 where no bone is visible
//   p_j   p_j,i = 1 if bone j is vertex i's nearest visible bone, else 0;
//         of bones at the same distance the lower index is the nearest
//
// A bone is visible from a vertex when the segment from the vertex to the
// bone's nearest point stays inside the mesh's boundary (mesh_boundary: the
// bind outline with the points added on its edges; on an edge counts as
// inside). L + M H is factored once (Eigen's SimplicialLDLT) and solved for
// each bone. Since L's rows sum to 0 and the p_j sum to 1 wherever H is not
// 0, the w_j sum to 1 at every vertex before rounding; each weight is then
// clamped to [0, 1], weights below MIN_WEIGHT are dropped, and the rest are
// divided by their sum. A vertex on a bone's axis is held to that bone's 1
// by an H of 1 / MIN_BONE_DISTANCE^2, and keeps it.
#ifndef HEAT_H
#define HEAT_H

#include <string>  // std::string
#include <vector>  // std::vector

#include <Eigen/Core>  // Eigen::MatrixXd

#include "geometry/measures.h"  // PlanePoint
#include "figure/pose.h"        // Pose
#include "mesh/mesh.h"          // Mesh, mesh_boundary

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double HEAT_COUPLING = 1.0;       // c in H_ii = c / d_i^2
static const double MIN_BONE_DISTANCE = 1e-9;  // d_i is taken as at least this
static const double MIN_WEIGHT = 1e-4;         // smaller weights are dropped before renormalising

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A bone as the segment between its two joints, in the bind pose.
struct BoneSegment {
    PlanePoint start, end;
};

// One row per mesh vertex, in the mesh's order; one column per bone, in the
// bones' order. Every row sums to 1.
typedef Eigen::MatrixXd WeightTable;

// One kind of weights by name, for weights_csv_text.
struct NamedWeights {
    const char *name;
    const WeightTable *weights;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

PlanePoint nearest_on_bone(const BoneSegment &bone, const PlanePoint &p);
// The point of the bone's segment nearest to p (its start joint if the
// segment has no length).

std::vector<BoneSegment> bone_segments_of(const Pose &pose);
// The pose's bones, each from its start joint to its end joint.

bool bone_heat_weights(const Mesh &mesh, const std::vector<BoneSegment> &bones, WeightTable *weights,
                       std::string *error);
// The bone-heat weights of every vertex of the mesh, mesh_boundary(mesh)
// being the bind outline. Fails, with a one-line
// error, when there are no bones or no vertex sees any bone, or the
// factorisation fails (a mesh in pieces, one of them seeing no bone).

std::string weights_csv_text(const std::vector<NamedWeights> &kinds);
// The kinds of weights as one table: a header "weights,vertex,bone1,...,boneN"
// (bones numbered from 1, as the keys number them), then for each kind in
// turn one row per vertex: the kind's name, the vertex's index from 0 in the
// mesh's order and its weights with 17 significant digits, so that reading
// the file back gives the very doubles. Every table has the same number of
// columns, that of the first.

#endif
