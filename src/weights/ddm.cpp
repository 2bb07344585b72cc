// ddm: the Omegas at bind, and each vertex's rigid move in a pose.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/ddm.h"

#include <math.h>  // sqrt, fabs

#include <Eigen/SparseCholesky>  // Eigen::SimplicialLDLT

#include "geometry/rigid_move.h"  // apply_move
#include "weights/laplacian.h"    // cotangent_laplacian

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// A smoothed weight of 1e-12 moves a vertex by under 1e-9 model units on the
// shipped figures (tests/skinning/floor_test), and the eel's vertices keep
// about 5 of its 16 bones.
const DdmSettings DDM_DEFAULTS = {1.0, 4, 1e-12};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// [[c, -s, tx], [s, c, ty], [0, 0, 1]].
Homogeneous homogeneous_of(const RigidMove &move)
{
    return {move.c, -move.s, move.tx, move.s, move.c, move.ty, 0, 0, 1};
}

// By square roots alone, which every C library rounds alike (see frame_of).
RigidMove polar_turn(double a, double b, double c, double d)
{
    double x = a + d, y = c - b;
    double length = sqrt(x * x + y * y);
    if (length == 0)
        return {1, 0, 0, 0};
    return {x / length, y / length, 0, 0};
}

// u u^T scaled by the weight, every bone's 6 entries side by side, then B
// applied by m solves of (I + lambda L) X = Y.
bool bind_ddm(const Mesh &mesh, const WeightTable &weights, const DdmSettings &settings, DdmBind *bind,
              std::string *error)
{
    size_t n = mesh.vertices.size(), bones = weights.cols();
    if (!(settings.lambda > 0) || settings.steps < 1) {
        *error = "Direct Delta Mush needs lambda above 0 and at least one step";
        return false;
    }
    if ((size_t)weights.rows() != n || bones == 0) {
        *error = "the weights do not match the mesh's vertices";
        return false;
    }

    SparseMatrix laplacian = cotangent_laplacian(mesh);
    double diagonal = laplacian.diagonal().sum() / n;
    SparseMatrix identity(n, n);
    identity.setIdentity();
    SparseMatrix system = identity + (settings.lambda / diagonal) * laplacian;
    Eigen::SimplicialLDLT<SparseMatrix> solver(system);
    if (solver.info() != Eigen::Success) {
        *error = "the smoothing system cannot be factored";
        return false;
    }

    Eigen::MatrixXd spread(n, 6 * bones);
    for (size_t k = 0; k < n; k++) {
        double x = mesh.vertices[k].x(), y = mesh.vertices[k].y();
        const double entries[6] = {x * x, x * y, x, y * y, y, 1};
        for (size_t j = 0; j < bones; j++)
            for (int e = 0; e < 6; e++)
                spread(k, 6 * j + e) = weights(k, j) * entries[e];
    }
    for (int step = 0; step < settings.steps; step++) {
        Eigen::MatrixXd smoothed = solver.solve(spread);
        spread = smoothed;
    }

    bind->bone_count = bones;
    bind->rest = mesh.vertices;
    bind->omegas.clear();
    bind->first.assign(1, 0);
    for (size_t i = 0; i < n; i++) {
        // The heaviest bone by smoothed weight (the lower index of equals)
        // takes the Omegas of the bones dropped.
        size_t heaviest = 0;
        for (size_t j = 1; j < bones; j++)
            if (spread(i, 6 * j + 5) > spread(i, 6 * heaviest + 5))
                heaviest = j;
        std::array<double, 6> dropped = {0, 0, 0, 0, 0, 0};
        size_t heaviest_at = 0;
        for (size_t j = 0; j < bones; j++) {
            std::array<double, 6> omega;
            for (int e = 0; e < 6; e++)
                omega[e] = spread(i, 6 * j + e);
            if (j != heaviest && fabs(omega[5]) < settings.keep_weight) {
                for (int e = 0; e < 6; e++)
                    dropped[e] += omega[e];
                continue;
            }
            if (j == heaviest)
                heaviest_at = bind->omegas.size();
            bind->omegas.push_back({j, omega});
        }
        for (int e = 0; e < 6; e++)
            bind->omegas[heaviest_at].omega[e] += dropped[e];
        bind->first.push_back(bind->omegas.size());
    }
    return true;
}

// A = sum_j T_j Omega_ij, only its rows that are not (0 0 1) kept: T's last
// row is (0 0 1), so A's last row is the sum of the Omegas' last rows,
// (r^T, 1). The two rows are summed side by side, a column of A in each
// Lanes (mesh.h): lane by lane the same sums.
RigidMove ddm_move(const DdmBind &bind, size_t vertex, const Homogeneous *moves)
{
    Lanes column[3] = {{0, 0}, {0, 0}, {0, 0}};
    double rx = 0, ry = 0;
    for (size_t k = bind.first[vertex]; k < bind.first[vertex + 1]; k++) {
        const std::array<double, 6> &o = bind.omegas[k].omega;
        const Homogeneous &t = moves[bind.omegas[k].bone];
        Lanes t0 = {t[0], t[3]}, t1 = {t[1], t[4]}, t2 = {t[2], t[5]};  // T's columns, its first two rows
        // Omega's columns: (xx, xy, x1), (xy, yy, y1), (x1, y1, 11).
        column[0] += t0 * o[0] + t1 * o[1] + t2 * o[2];
        column[1] += t0 * o[1] + t1 * o[3] + t2 * o[4];
        column[2] += t0 * o[2] + t1 * o[4] + t2 * o[5];
        rx += o[2];
        ry += o[4];
    }
    double a[2][3] = {{column[0][0], column[1][0], column[2][0]}, {column[0][1], column[1][1], column[2][1]}};
    // Q - q r^T, with Q = a[0..1][0..1], q = a[0..1][2].
    RigidMove move = polar_turn(a[0][0] - a[0][2] * rx, a[0][1] - a[0][2] * ry, a[1][0] - a[1][2] * rx,
                                a[1][1] - a[1][2] * ry);
    move.tx = a[0][2] - (move.c * rx - move.s * ry);
    move.ty = a[1][2] - (move.s * rx + move.c * ry);
    return move;
}

// Each vertex by its own move.
void place_ddm(const DdmBind &bind, const Homogeneous *moves, std::vector<PlanePoint> *placed)
{
    placed->resize(bind.rest.size());
    for (size_t i = 0; i < bind.rest.size(); i++)
        (*placed)[i] = apply_move(ddm_move(bind, i, moves), bind.rest[i]);
}
