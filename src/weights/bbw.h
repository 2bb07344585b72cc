// bbw: bounded biharmonic weights (Jacobson, Baran, Popovic and Sorkine,
// "Bounded biharmonic weights for real-time deformation", SIGGRAPH 2011),
// for the comparison's lbs-bbw, dqs-bbw, cor-bbw and ddm-bbw.
//
// Each bone j's weights w_j minimise
//
//   1/2 w_j^T Q w_j,    Q = L M^-1 L
//
//   L   the cotangent Laplacian (laplacian.h)
//   M   the lumped mass matrix
//
// subject to w_j = 1 on bone j's handle vertices, 0 on every other bone's,
// and 0 <= w_j <= 1. Each bone is solved on its own, then every row is
// divided by its sum, as the paper's reference code does by default.
//
// The bones must be in the mesh, so the weights are solved on a mesh of
// their own: the figure's bind outline with each bone's segment, clipped to
// the part inside the outline, split at its middle (a bone's end within
// JOINT_TOLERANCE of the outline's width from another bone's start is moved
// onto it, so that the chain's joints are shared) and given as edges to
// build_mesh_with_segments (the figure's mesh's bounds). A bone's handles
// are the vertices on its segment, its joints included; a vertex on two
// bones' segments (the joint between them) belongs to neither, so that the
// blend across the joint is free. The middle split gives every bone inside
// the outline a handle of its own, however short.
//
// The solver is an active-set method on Eigen's sparse LDLT factorisation:
// the bounds held active are fixed as the handles are; the rest solve the
// equality-constrained system; free values past a bound make that bound
// active, and active bounds whose multipliers (the gradient Q w there) have
// the wrong sign are released; it stops when the set no longer changes.
// Every system has the pattern of Q (a fixed unknown's row and column become
// the identity's), analysed once.
//
// The figure's mesh takes the weights by linear interpolation in the bbw
// mesh's triangle holding each vertex in the bind pose; a vertex outside
// every triangle (on the outline, to rounding) takes those of the nearest
// point of the nearest triangle.
#ifndef BBW_H
#define BBW_H

#include <string>  // std::string
#include <vector>  // std::vector

#include <Eigen/Core>  // Eigen::VectorXd

#include "mesh/mesh.h"          // Mesh
#include "weights/heat.h"       // BoneSegment, WeightTable
#include "weights/laplacian.h"  // SparseMatrix

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const int ACTIVE_SET_MAX_ITERATIONS = 1000;  // a set still changing after this many fails
static const double HANDLE_TOLERANCE = 1e-9;        // on a bone: within this share of the outline's width
static const double JOINT_TOLERANCE = 1e-6;         // a bone's end this near another's start is that joint

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The box-constrained problem: minimise 1/2 x^T q x over x, with x_i =
// value_i where fixed_i, and lower <= x_i <= upper elsewhere.
struct BoxProblem {
    SparseMatrix q;           // symmetric, positive definite on the unknowns not fixed
    std::vector<char> fixed;  // one per unknown
    Eigen::VectorXd value;    // the fixed unknowns' values; the rest ignored
    double lower = 0, upper = 1;
};

// The bbw weights of a figure's mesh and what they were solved on.
struct BbwWeights {
    Mesh mesh;                 // the bbw mesh: outline, bones as edges
    std::vector<int> handle;   // per bbw vertex: its bone, -1 for none or more than one
    WeightTable mesh_weights;  // per bbw vertex, one column per bone; rows sum to 1
    WeightTable weights;       // per vertex of the figure's mesh, interpolated
    int iterations = 0;        // the active-set iterations of all the bones together
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool solve_box_problem(const BoxProblem &problem, Eigen::VectorXd *x, int *iterations, std::string *error);
// The minimiser of the problem by the active-set method above, clamped to
// the bounds, and the number of systems solved. Fails, with a one-line
// error, when a system cannot be factored or the set still changes after
// ACTIVE_SET_MAX_ITERATIONS.

bool bbw_weights(const Mesh &mesh, const std::vector<BoneSegment> &bones, BbwWeights *bbw, std::string *error);
// The bounded biharmonic weights of every vertex of the figure's mesh, whose
// first outline_count vertices are the bind outline, with the bones in the
// bind pose. Fails, with a one-line error, when there are no bones, the
// outline and bones cannot be meshed (a bone crossing another), no bone
// lies inside the outline, or a solve fails.

#endif
