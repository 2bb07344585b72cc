// ddm: Direct Delta Mush skinning (Le and Lewis 2019, "Direct Delta Mush
// skinning and variants", variant 0), in the plane.
//
// Delta Mush smooths the skinned mesh and adds back each vertex's offset
// from the smoothed bind mesh, which takes out the collapse of linear
// blending at a joint; the direct form folds the smoothing into a
// precomputed matrix per vertex and bone, so a pose costs a fixed sum.
//
// At bind, for vertex i and bone j, with u_k = (x_k, y_k, 1) the bind
// position of vertex k and w the weights:
//
//   Omega_ij = sum_k B_ki w_kj u_k u_k^T,    B = (I + lambda L)^-m
//
// B is applied, never formed: m solves with one factorisation of
// I + lambda L (Eigen's SimplicialLDLT), on the 6 distinct entries of the
// symmetric u_k u_k^T times w_kj, for every bone at once.
//
// L is the cotangent Laplacian of the mesh (laplacian.h), divided by the
// mean of its diagonal so that the diagonal averages 1. Cotangent rather than
// uniform because a figure's mesh is graded: its outline's edges are kept
// whole (but for those nearly as long as the figure is wide, mesh.h), so
// where the skin points crowd at a joint its triangles are small, and
// further in they are large. The uniform Laplacian pulls every vertex
// toward the plain mean of its neighbours, whatever their distances, and
// drags those small triangles across each other; the cotangent weights
// depend on the triangles' shapes alone, not on how the mesher spaced them.
// Tried on the demo's figure at the joint limit against the start bend, the
// uniform one flipped more triangles and squeezed the worst one further.
//
// In a pose, with T_j the bone's 3x3 homogeneous move from the bind pose:
//
//   1. A_i = sum_j T_j Omega_ij
//   2. A_i = [[Q, q], [r^T, 1]], Q 2x2, q and r 2x1 (since B's rows sum to
//      1 and the weights to 1, the corner is 1: T_j's last row is (0 0 1))
//   3. R = the rotation of the polar decomposition of Q - q r^T: in the
//      plane the rotation nearest to M = [[a, b], [c, d]] is the turn with
//      cosine and sine (a + d, c - b) / |(a + d, c - b)|, which maximises
//      trace(R^T M) (the identity where that vector is 0)
//   4. t = q - R r, and the vertex goes to R v_i + t
//
// A vertex feels few of a long chain's bones: at bind, a bone whose smoothed
// weight at the vertex (its Omega's corner, sum_k B_ki w_kj) is below the
// settings' keep_weight in size is dropped from the vertex's sum, its Omega
// added to that of the vertex's heaviest bone instead, so that the Omegas
// still sum as before and a rigid move of the whole figure still moves
// every vertex by it (below). A pose then costs the bones kept, not every
// bone. The smoothed weights fall off fast along the chain: at 1e-12 the
// eel's vertices keep about 5 of its 16 bones.
//
// Every bone making the same move T gives Q - q r^T = R_T (S - r r^T), with
// S - r r^T the spread of the smoothed positions about r, positive definite
// once the smoothing reaches past the vertex itself; so R = R_T and t = t_T:
// a rigid move of the whole figure moves every vertex by it, whatever
// lambda and m.
#ifndef DDM_H
#define DDM_H

#include <array>   // std::array
#include <vector>  // std::vector
#include <string>  // std::string

#include "geometry/measures.h"    // PlanePoint
#include "geometry/rigid_move.h"  // RigidMove
#include "mesh/mesh.h"            // Mesh, Lanes
#include "weights/heat.h"         // WeightTable

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// How far the smoothing reaches: lambda and the number of solves m; and
// the smoothed weight below which a vertex drops a bone (0 keeps every one).
struct DdmSettings {
    double lambda;
    int steps;
    double keep_weight;
};

// A 3x3 homogeneous matrix, row by row: [[c, -s, tx], [s, c, ty], [0, 0, 1]]
// for a rigid move.
typedef std::array<double, 9> Homogeneous;

// One bone's Omega at one vertex, symmetric 3x3 as its 6 entries xx, xy,
// x1, yy, y1, 11.
struct DdmOmega {
    size_t bone;
    std::array<double, 6> omega;
};

// What the bind leaves for every pose: each vertex's bind position and the
// Omegas of the bones it keeps (see keep_weight), vertex by vertex,
// each vertex's in bone order.
struct DdmBind {
    size_t bone_count;
    std::vector<PlanePoint> rest;
    std::vector<DdmOmega> omegas;  // vertex i's from first[i] to first[i + 1]
    std::vector<size_t> first;     // rest.size() + 1 of them
};

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

extern const DdmSettings DDM_DEFAULTS;  // lambda 1, m 4 (bench/weights_cost's sweep picks them), keep_weight 1e-12

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

Homogeneous homogeneous_of(const RigidMove &move);
// The move as a 3x3 homogeneous matrix.

RigidMove polar_turn(double a, double b, double c, double d);
// The rotation of the polar decomposition of [[a, b], [c, d]], in the
// closed form above, as a move with no translation.

bool bind_ddm(const Mesh &mesh, const WeightTable &weights, const DdmSettings &settings, DdmBind *bind,
              std::string *error);
// The Omegas of every vertex and bone of the mesh, with weights one row per
// vertex, each vertex keeping the bones it feels (keep_weight). Fails,
// with a one-line error, on a lambda not above 0, steps under 1, weights of
// the wrong size or a failed factorisation.

RigidMove ddm_move(const DdmBind &bind, size_t vertex, const Homogeneous *moves);
// The vertex's rigid move R, t in the pose where bone j makes moves[j]
// (bind.bone_count of them), summed over the bones the vertex keeps.

void place_ddm(const DdmBind &bind, const Homogeneous *moves, std::vector<PlanePoint> *placed);
// Every vertex placed at R v + t, in the mesh's order.

#endif
