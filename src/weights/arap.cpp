// arap: the as-rigid-as-possible placement by local-global iterations.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/arap.h"

#include <math.h>  // sqrt, fabs

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef Eigen::Triplet<double> Entry;

// A 2x2 matrix, row by row.
struct Matrix2 {
    double p, q, r, s;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Held vertices, the free rows, L_FF factored and L_FC kept.
bool bind_arap(const Mesh &mesh, const WeightTable &zone_weights, ArapBind *arap, std::string *error)
{
    size_t n = mesh.vertices.size();
    arap->held_by.assign(n, -1);
    arap->free_index.assign(n, -1);
    arap->free_vertex.clear();
    bool any_held = false;
    for (size_t i = 0; i < n; i++) {
        for (long j = 0; j < zone_weights.cols(); j++)
            if (zone_weights(i, j) == 1)
                arap->held_by[i] = (int)j;
        if (arap->held_by[i] >= 0) {
            any_held = true;
        } else {
            arap->free_index[i] = (int)arap->free_vertex.size();
            arap->free_vertex.push_back((int)i);
        }
    }
    arap->triangles = bind_triangles(mesh);
    if (!any_held) {
        *error = "no mesh vertex follows one bone alone";
        return false;
    }
    SparseMatrix laplacian = cotangent_laplacian(mesh);
    size_t free_count = arap->free_vertex.size();
    std::vector<Entry> free_free, free_held;
    for (int col = 0; col < laplacian.outerSize(); col++)
        for (SparseMatrix::InnerIterator it(laplacian, col); it; ++it) {
            int row = arap->free_index[it.row()];
            if (row < 0)
                continue;
            if (arap->free_index[it.col()] >= 0)
                free_free.push_back(Entry(row, arap->free_index[it.col()], it.value()));
            else
                free_held.push_back(Entry(row, (int)it.col(), it.value()));
        }
    arap->free_held.resize(free_count, n);
    arap->free_held.setFromTriplets(free_held.begin(), free_held.end());
    arap->solver.reset();
    if (free_count == 0)
        return true;
    SparseMatrix system(free_count, free_count);
    system.setFromTriplets(free_free.begin(), free_free.end());
    arap->solver = std::make_shared<Eigen::SimplicialLDLT<SparseMatrix>>(system);
    if (arap->solver->info() != Eigen::Success) {
        *error = "the as-rigid-as-possible system cannot be factored: a part of the mesh holds no vertex";
        return false;
    }
    return true;
}

// J = P B^-1 of one triangle placed.
static Matrix2 jacobian(const BindTriangle &bind, const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    double p11 = b.x() - a.x(), p21 = b.y() - a.y(), p12 = c.x() - a.x(), p22 = c.y() - a.y();
    const double *inv = bind.inverse;
    return {p11 * inv[0] + p12 * inv[2], p11 * inv[1] + p12 * inv[3], p21 * inv[0] + p22 * inv[2],
            p21 * inv[1] + p22 * inv[3]};
}

// The rotation nearest to J.
static Matrix2 nearest_rotation(const Matrix2 &j)
{
    double cosine = j.p + j.s, sine = j.r - j.q, length = sqrt(cosine * cosine + sine * sine);
    if (length == 0)
        return {1, 0, 0, 1};
    cosine /= length;
    sine /= length;
    return {cosine, -sine, sine, cosine};
}

// A_t |J - R|^2 of one triangle.
static double triangle_energy(const BindTriangle &bind, const Matrix2 &j)
{
    Matrix2 r = nearest_rotation(j);
    double dp = j.p - r.p, dq = j.q - r.q, dr = j.r - r.r, ds = j.s - r.s;
    return bind.area * (dp * dp + dq * dq + dr * dr + ds * ds);
}

double arap_energy(const Mesh &mesh, const std::vector<BindTriangle> &bind, const std::vector<PlanePoint> &placed)
{
    double energy = 0;
    for (size_t t = 0; t < mesh.triangles.size(); t++) {
        const std::array<int, 3> &k = mesh.triangles[t];
        energy += triangle_energy(bind[t], jacobian(bind[t], placed[k[0]], placed[k[1]], placed[k[2]]));
    }
    return energy;
}

// The held vertices by their bones; then local and global steps until the
// energy settles.
void place_arap(const ArapBind &arap, const Mesh &mesh, const RigidMove *moves,
                const std::vector<PlanePoint> &start, std::vector<PlanePoint> *placed, ArapRun *run)
{
    size_t n = mesh.vertices.size();
    *placed = start;
    Eigen::VectorXd held_x = Eigen::VectorXd::Zero(n), held_y = Eigen::VectorXd::Zero(n);
    for (size_t i = 0; i < n; i++)
        if (arap.held_by[i] >= 0) {
            (*placed)[i] = apply_move(moves[arap.held_by[i]], mesh.vertices[i]);
            held_x[i] = (*placed)[i].x();
            held_y[i] = (*placed)[i].y();
        }
    ArapRun own;
    if (!run)
        run = &own;
    run->iterations = 0;
    run->energies.clear();
    if (!arap.solver) {
        run->energies.push_back(arap_energy(mesh, arap.triangles, *placed));
        return;
    }
    // The held vertices' part of the right-hand side, the same every step.
    Eigen::VectorXd fixed_x = arap.free_held * held_x, fixed_y = arap.free_held * held_y;
    size_t free_count = arap.free_vertex.size();
    Eigen::VectorXd bx(free_count), by(free_count);
    // Each pass's local step gives the energy of the placement it starts
    // from as well: the start's, then that of each global step.
    for (int step = 0;; step++) {
        bx = -fixed_x;
        by = -fixed_y;
        double energy = 0;
        for (size_t t = 0; t < mesh.triangles.size(); t++) {
            const std::array<int, 3> &k = mesh.triangles[t];
            const BindTriangle &bind = arap.triangles[t];
            Matrix2 j = jacobian(bind, (*placed)[k[0]], (*placed)[k[1]], (*placed)[k[2]]);
            Matrix2 r = nearest_rotation(j);
            double dp = j.p - r.p, dq = j.q - r.q, dr = j.r - r.r, ds = j.s - r.s;
            energy += bind.area * (dp * dp + dq * dq + dr * dr + ds * ds);
            // The hat functions' gradients: B^-1's rows for b and c, minus
            // their sum for a.
            const double *inv = bind.inverse;
            double gradients[3][2] = {{-inv[0] - inv[2], -inv[1] - inv[3]}, {inv[0], inv[1]}, {inv[2], inv[3]}};
            for (int c = 0; c < 3; c++) {
                int row = arap.free_index[k[c]];
                if (row < 0)
                    continue;
                bx[row] += bind.area * (r.p * gradients[c][0] + r.q * gradients[c][1]);
                by[row] += bind.area * (r.r * gradients[c][0] + r.s * gradients[c][1]);
            }
        }
        run->energies.push_back(energy);
        if (step > 0 && fabs(run->energies[step - 1] - energy) <= ARAP_TOLERANCE * energy)
            return;
        if (step == ARAP_MAX_ITERATIONS)
            return;
        Eigen::VectorXd x = arap.solver->solve(bx), y = arap.solver->solve(by);
        for (size_t f = 0; f < free_count; f++)
            (*placed)[arap.free_vertex[f]] = PlanePoint(x[f], y[f]);
        run->iterations++;
    }
}
