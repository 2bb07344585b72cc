// arap: the as-rigid-as-possible placement by local-global iterations.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/arap.h"

#include <math.h>  // sqrt, fabs

#include <Eigen/SparseCholesky>  // Eigen::SimplicialLDLT, which factors L_FF

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef Eigen::Triplet<double> Entry;

// A 2x2 matrix, row by row.
struct Matrix2 {
    double p, q, r, s;
};

// One row of the global step's system, both coordinates.
struct RowPair {
    double x, y;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Held vertices and the free rows; L_FF factored, and the factor and L_FC
// kept in the factor's order.
bool bind_arap(const Mesh &mesh, const WeightTable &zone_weights, ArapBind *arap, std::string *error)
{
    size_t n = mesh.vertices.size();
    arap->held_by.assign(n, -1);
    std::vector<int> free_index(n, -1), free_vertex;  // per vertex its free row, per free row its vertex
    bool any_held = false;
    for (size_t i = 0; i < n; i++) {
        for (long j = 0; j < zone_weights.cols(); j++)
            if (zone_weights(i, j) == 1)
                arap->held_by[i] = (int)j;
        if (arap->held_by[i] >= 0) {
            any_held = true;
        } else {
            free_index[i] = (int)free_vertex.size();
            free_vertex.push_back((int)i);
        }
    }
    std::vector<BindTriangle> shapes = bind_triangles(mesh);
    arap->triangles.clear();
    arap->row_vertex.clear();
    arap->factor_start.clear();
    arap->factor_row.clear();
    arap->factor_value.clear();
    arap->pivot_inverse.clear();
    arap->free_held = SparseMatrix();
    if (!any_held) {
        *error = "no mesh vertex follows one bone alone";
        return false;
    }
    SparseMatrix laplacian = cotangent_laplacian(mesh);
    size_t free_count = free_vertex.size();
    std::vector<Entry> free_free, free_held;
    for (int col = 0; col < laplacian.outerSize(); col++)
        for (SparseMatrix::InnerIterator it(laplacian, col); it; ++it) {
            int row = free_index[it.row()];
            if (row < 0)
                continue;
            if (free_index[it.col()] >= 0)
                free_free.push_back(Entry(row, free_index[it.col()], it.value()));
            else
                free_held.push_back(Entry(row, (int)it.col(), it.value()));
        }
    std::vector<int> order(free_count);  // per free row, its row in the factor's order
    if (free_count > 0) {
        SparseMatrix system(free_count, free_count);
        system.setFromTriplets(free_free.begin(), free_free.end());
        Eigen::SimplicialLDLT<SparseMatrix> solver(system);
        if (solver.info() != Eigen::Success) {
            *error = "the as-rigid-as-possible system cannot be factored: a part of the mesh holds no vertex";
            return false;
        }
        for (size_t f = 0; f < free_count; f++)
            order[f] = solver.permutationP().indices()[f];
        arap->row_vertex.resize(free_count);
        for (size_t f = 0; f < free_count; f++)
            arap->row_vertex[order[f]] = free_vertex[f];
        const SparseMatrix &lower = solver.matrixL().nestedExpression();
        for (int k = 0; k < (int)free_count; k++) {
            arap->factor_start.push_back((int)arap->factor_row.size());
            for (SparseMatrix::InnerIterator it(lower, k); it; ++it)
                if (it.row() != k) {  // the unit diagonal is not stored, but would be skipped
                    arap->factor_row.push_back((int)it.row());
                    arap->factor_value.push_back(it.value());
                }
            arap->pivot_inverse.push_back(1 / solver.vectorD()[k]);
        }
        arap->factor_start.push_back((int)arap->factor_row.size());
    }
    for (Entry &e : free_held)
        e = Entry(order[e.row()], e.col(), e.value());
    arap->free_held.resize(free_count, n);
    arap->free_held.setFromTriplets(free_held.begin(), free_held.end());
    for (size_t t = 0; t < mesh.triangles.size(); t++) {
        ArapTriangle triangle;
        for (int c = 0; c < 3; c++) {
            int v = mesh.triangles[t][c], row = free_index[v];
            triangle.vertex[c] = v;
            triangle.row[c] = row < 0 ? -1 : order[row];
        }
        for (int k = 0; k < 4; k++)
            triangle.inverse[k] = shapes[t].inverse[k];
        triangle.area = shapes[t].area;
        arap->triangles.push_back(triangle);
    }
    return true;
}

// J = P B^-1 of one triangle placed, inv its B^-1.
static inline Matrix2 jacobian(const double inv[4], const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    double p11 = b.x() - a.x(), p21 = b.y() - a.y(), p12 = c.x() - a.x(), p22 = c.y() - a.y();
    return {p11 * inv[0] + p12 * inv[2], p11 * inv[1] + p12 * inv[3], p21 * inv[0] + p22 * inv[2],
            p21 * inv[1] + p22 * inv[3]};
}

// The rotation nearest to J.
static inline Matrix2 nearest_rotation(const Matrix2 &j)
{
    double cosine = j.p + j.s, sine = j.r - j.q, length = sqrt(cosine * cosine + sine * sine);
    if (length == 0)
        return {1, 0, 0, 1};
    cosine /= length;
    sine /= length;
    return {cosine, -sine, sine, cosine};
}

// A |J - R|^2 of one triangle of bind area A.
static inline double triangle_energy(double area, const Matrix2 &j, const Matrix2 &r)
{
    double dp = j.p - r.p, dq = j.q - r.q, dr = j.r - r.r, ds = j.s - r.s;
    return area * (dp * dp + dq * dq + dr * dr + ds * ds);
}

// One triangle's turn, its energy added to energy.
static inline void triangle_turn(const ArapTriangle &t, const std::vector<PlanePoint> &placed, RowPair *turn,
                                 double *energy)
{
    Matrix2 j = jacobian(t.inverse, placed[t.vertex[0]], placed[t.vertex[1]], placed[t.vertex[2]]);
    Matrix2 r = nearest_rotation(j);
    *energy += triangle_energy(t.area, j, r);
    *turn = {r.p, r.r};
}

// Two triangles side by side, from their B^-1 (inv[0], inv[1]), bind areas
// and placed corners (a, b, c each): their turns (nearest_rotation's cosine
// and sine) and energies (triangle_energy's), lane by lane the same
// operations as for one. False, with nothing set, where either turn is
// nearest_rotation's identity.
static inline bool pair_energies(const double *const inv[2], Lanes area, const PlanePoint *const corners[2][3],
                                 Lanes *cosine, Lanes *sine, Lanes *energies)
{
    const PlanePoint *const *u = corners[0], *const *w = corners[1];
    Lanes ax = {u[0]->x(), w[0]->x()}, ay = {u[0]->y(), w[0]->y()};
    Lanes p11 = Lanes{u[1]->x(), w[1]->x()} - ax, p21 = Lanes{u[1]->y(), w[1]->y()} - ay;
    Lanes p12 = Lanes{u[2]->x(), w[2]->x()} - ax, p22 = Lanes{u[2]->y(), w[2]->y()} - ay;
    Lanes i0 = {inv[0][0], inv[1][0]}, i1 = {inv[0][1], inv[1][1]};
    Lanes i2 = {inv[0][2], inv[1][2]}, i3 = {inv[0][3], inv[1][3]};
    Lanes jp = p11 * i0 + p12 * i2, jq = p11 * i1 + p12 * i3, jr = p21 * i0 + p22 * i2, js = p21 * i1 + p22 * i3;
    Lanes c = jp + js, s = jr - jq, length = lanes_sqrt(c * c + s * s);
    if (length[0] == 0 || length[1] == 0)
        return false;
    c = c / length;
    s = s / length;
    Lanes dp = jp - c, dq = jq - -s, dr = jr - s, ds = js - c;
    *energies = area * (dp * dp + dq * dq + dr * dr + ds * ds);
    *cosine = c;
    *sine = s;
    return true;
}

// triangle_turn of t[0] and then t[1], the two side by side.
static inline void pair_turns(const ArapTriangle *t, const std::vector<PlanePoint> &placed, RowPair *turns,
                              double *energy)
{
    const ArapTriangle &u = t[0], &w = t[1];
    const double *const inv[2] = {u.inverse, w.inverse};
    const PlanePoint *const corners[2][3] = {{&placed[u.vertex[0]], &placed[u.vertex[1]], &placed[u.vertex[2]]},
                                             {&placed[w.vertex[0]], &placed[w.vertex[1]], &placed[w.vertex[2]]}};
    Lanes cosine, sine, energies;
    if (!pair_energies(inv, Lanes{u.area, w.area}, corners, &cosine, &sine, &energies)) {
        triangle_turn(u, placed, &turns[0], energy);
        triangle_turn(w, placed, &turns[1], energy);
        return;
    }
    *energy += energies[0];
    *energy += energies[1];
    turns[0] = {cosine[0], sine[0]};
    turns[1] = {cosine[1], sine[1]};
}

// Two triangles at a time by pair_energies, the sum in the triangles' order.
double arap_energy(const Mesh &mesh, const std::vector<BindTriangle> &bind, const std::vector<PlanePoint> &placed)
{
    double energy = 0;
    size_t count = mesh.triangles.size();
    for (size_t t = 0; t < count; t++) {
        const std::array<int, 3> &k = mesh.triangles[t];
        if (t + 1 < count) {
            const std::array<int, 3> &l = mesh.triangles[t + 1];
            const double *const inv[2] = {bind[t].inverse, bind[t + 1].inverse};
            const PlanePoint *const corners[2][3] = {{&placed[k[0]], &placed[k[1]], &placed[k[2]]},
                                                     {&placed[l[0]], &placed[l[1]], &placed[l[2]]}};
            Lanes cosine, sine, energies;
            if (pair_energies(inv, Lanes{bind[t].area, bind[t + 1].area}, corners, &cosine, &sine, &energies)) {
                energy += energies[0];
                energy += energies[1];
                t++;
                continue;
            }
        }
        Matrix2 j = jacobian(bind[t].inverse, placed[k[0]], placed[k[1]], placed[k[2]]);
        energy += triangle_energy(bind[t].area, j, nearest_rotation(j));
    }
    return energy;
}

// The local step: each triangle's R_t for the placement, kept in turns (the
// cosine and sine of each), and its share of b added into rows (by the
// factor's order); returns E of the placement. The turns are found first,
// two triangles at a time, in a pass of their own, so that the square
// roots and divisions of one pair overlap the next one's.
static double local_step(const ArapBind &arap, const std::vector<PlanePoint> &placed, RowPair *turns,
                         RowPair *rows)
{
    double energy = 0;
    size_t count = arap.triangles.size(), k = 0;
    for (; k + 1 < count; k += 2)
        pair_turns(&arap.triangles[k], placed, &turns[k], &energy);
    if (k < count)
        triangle_turn(arap.triangles[k], placed, &turns[k], &energy);
    for (size_t k = 0; k < count; k++) {
        const ArapTriangle &t = arap.triangles[k];
        Matrix2 r = {turns[k].x, -turns[k].y, turns[k].y, turns[k].x};
        // The hat functions' gradients: B^-1's rows for b and c, minus their
        // sum for a.
        const double *inv = t.inverse;
        double gradients[3][2] = {{-inv[0] - inv[2], -inv[1] - inv[3]}, {inv[0], inv[1]}, {inv[2], inv[3]}};
        for (int c = 0; c < 3; c++) {
            int row = t.row[c];
            if (row < 0)
                continue;
            rows[row].x += t.area * (r.p * gradients[c][0] + r.q * gradients[c][1]);
            rows[row].y += t.area * (r.r * gradients[c][0] + r.s * gradients[c][1]);
        }
    }
    return energy;
}

// L D L^T u = rows in place, for both coordinates in one pass: forward
// through L's columns, then by the pivots, then back through L^T's rows,
// each sum in the order Eigen's own solve takes.
static void solve_factored(const ArapBind &arap, RowPair *rows)
{
    int count = (int)arap.row_vertex.size();
    const int *start = arap.factor_start.data(), *row = arap.factor_row.data();
    const double *value = arap.factor_value.data(), *pivot_inverse = arap.pivot_inverse.data();
    for (int k = 0; k < count; k++) {
        double x = rows[k].x, y = rows[k].y;
        for (int e = start[k]; e < start[k + 1]; e++) {
            rows[row[e]].x -= x * value[e];
            rows[row[e]].y -= y * value[e];
        }
    }
    for (int k = 0; k < count; k++) {
        rows[k].x = pivot_inverse[k] * rows[k].x;
        rows[k].y = pivot_inverse[k] * rows[k].y;
    }
    for (int k = count - 1; k >= 0; k--) {
        double x = rows[k].x, y = rows[k].y;
        for (int e = start[k]; e < start[k + 1]; e++) {
            x -= value[e] * rows[row[e]].x;
            y -= value[e] * rows[row[e]].y;
        }
        rows[k].x = x;
        rows[k].y = y;
    }
}

// The held vertices by their bones; then local and global steps until the
// energy settles.
void place_arap(const ArapBind &arap, const Mesh &mesh, const RigidMove *moves,
                const std::vector<PlanePoint> &start, std::vector<PlanePoint> *placed, ArapRun *run)
{
    size_t n = mesh.vertices.size();
    *placed = start;
    for (size_t i = 0; i < n; i++)
        if (arap.held_by[i] >= 0)
            (*placed)[i] = apply_move(moves[arap.held_by[i]], mesh.vertices[i]);
    ArapRun own;
    if (!run)
        run = &own;
    run->iterations = 0;
    run->energies.clear();
    // The held vertices' part of the right-hand side, L_FC x_C, the same
    // every step.
    size_t count = arap.row_vertex.size();
    std::vector<RowPair> fixed(count, RowPair{0, 0}), rows(count), turns(arap.triangles.size());
    for (int col = 0; col < arap.free_held.outerSize(); col++) {
        const PlanePoint &held = (*placed)[col];
        for (SparseMatrix::InnerIterator it(arap.free_held, col); it; ++it) {
            fixed[it.row()].x += it.value() * held.x();
            fixed[it.row()].y += it.value() * held.y();
        }
    }
    // Each pass's local step gives the energy of the placement it starts
    // from as well: the start's, then that of each global step.
    for (int step = 0;; step++) {
        for (size_t k = 0; k < count; k++)
            rows[k] = {-fixed[k].x, -fixed[k].y};
        double energy = local_step(arap, *placed, turns.data(), rows.data());
        run->energies.push_back(energy);
        if (count == 0)
            return;
        if (step > 0 && fabs(run->energies[step - 1] - energy) <= ARAP_TOLERANCE * energy)
            return;
        if (step == ARAP_MAX_ITERATIONS)
            return;
        solve_factored(arap, rows.data());
        for (size_t k = 0; k < count; k++)
            (*placed)[arap.row_vertex[k]] = PlanePoint(rows[k].x, rows[k].y);
        run->iterations++;
    }
}
