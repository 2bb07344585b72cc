// arap: the as-rigid-as-possible placement of a figure's mesh (Sorkine and
// Alexa, "As-rigid-as-possible surface modeling", 2007, in the triangle
// form of Liu et al., "A local/global approach to mesh parameterization",
// 2008), the comparison's ideal: the most rigid shape the bones allow.
//
// A placement x of the mesh has the energy
//
//   E(x) = sum over triangles t of A_t |J_t - R_t|_F^2
//
//   A_t   the triangle's bind area
//   J_t   the Jacobian of its affine map from bind to placed (mesh.h)
//   R_t   the rotation nearest to J_t, the polar factor of the 2x2 matrix:
//         for J = [[p, q], [r, s]] the turn with cosine and sine
//         (p + s, r - q) / |(p + s, r - q)| (the identity where that is 0)
//
// Every vertex of one bone alone (zone weight 1) is held where its bone's
// rigid move puts it; the rest are free. From a start placement (the
// comparison's: lbs with the zone weights), local-global iterations: the
// local step finds each R_t for the current x; the global step minimises
// E over the free vertices with the R_t held, the linear system
//
//   L_FF x_F = b_F - L_FC x_C,   b_i = sum over t at i of A_t R_t grad phi_i
//
// for both coordinates at once, L the cotangent Laplacian (laplacian.h,
// for which sum A_t |J_t|^2 = x^T L x), F the free vertices and C the held
// ones, phi_i the hat function of vertex i over the bind mesh. L_FF is
// factored once, at bind (Eigen's SimplicialLDLT), and each step solves
// with the factor for both coordinates in one pass. Neither step raises E,
// so it falls or holds at every iteration; they stop when it changes by less
// than ARAP_TOLERANCE of itself, or after ARAP_MAX_ITERATIONS.
//
// A rigid move of the whole figure moves the held vertices by it, and the
// start placement with them; the iterations, which see only differences
// and rotations, then move every vertex by it too.
#ifndef ARAP_H
#define ARAP_H

#include <string>  // std::string
#include <vector>  // std::vector

#include "geometry/measures.h"    // PlanePoint
#include "geometry/rigid_move.h"  // RigidMove
#include "mesh/mesh.h"            // Mesh, BindTriangle, Lanes
#include "weights/heat.h"         // WeightTable
#include "weights/laplacian.h"    // SparseMatrix

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double ARAP_TOLERANCE = 1e-6;  // stop once E changes by less than this share of itself
static const int ARAP_MAX_ITERATIONS = 50;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One triangle as the local step reads it: its corners, where each goes in
// the system, and its bind shape.
struct ArapTriangle {
    int vertex[3];      // the mesh's corners
    int row[3];         // each corner's row in the factor's order, or -1 when held
    double inverse[4];  // B^-1, as BindTriangle's
    double area;        // A_t
};

// What every placement of one mesh shares, made once at bind. The free
// rows are kept in the order of the factor's fill-reducing permutation, so
// that the right-hand side is built, and the solution read, in place.
struct ArapBind {
    std::vector<int> held_by;           // per vertex: the bone that holds it, or -1 when free
    std::vector<int> row_vertex;        // per row of L_FF in the factor's order: its vertex
    SparseMatrix free_held;             // L_FC, rows in the factor's order by vertex columns (held ones only)
    std::vector<int> factor_start;      // L_FF = P^T L D L^T P: column k of L (below its unit diagonal) is
    std::vector<int> factor_row;        //   factor_row[factor_start[k] .. factor_start[k + 1]), with
    std::vector<double> factor_value;   //   factor_value alike; empty without free vertices
    std::vector<double> pivot_inverse;  // 1 / D, per row
    std::vector<ArapTriangle> triangles;
};

// How one placement's iterations went.
struct ArapRun {
    int iterations = 0;            // global steps taken
    std::vector<double> energies;  // E of the start, then after each iteration
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool bind_arap(const Mesh &mesh, const WeightTable &zone_weights, ArapBind *arap, std::string *error);
// Holds every vertex whose zone weight is 1 for one bone by that bone, and
// factors L_FF. Fails, with a one-line error, when no vertex is held (the
// energy would not fix the figure's place) or the factorisation fails.

double arap_energy(const Mesh &mesh, const std::vector<BindTriangle> &bind, const std::vector<PlanePoint> &placed);
// E of the placement, summed over the triangles.

void place_arap(const ArapBind &arap, const Mesh &mesh, const RigidMove *moves,
                const std::vector<PlanePoint> &start, std::vector<PlanePoint> *placed, ArapRun *run);
// The ideal placement of every vertex of mesh when bone b makes moves[b]
// from the bind pose: the held vertices by their bones, the free ones by
// the iterations from start (one point per vertex). run, if not null,
// gets the energies.

#endif
