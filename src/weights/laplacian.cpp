// laplacian: cotangent and uniform Laplacians and the lumped mass matrix of a
// triangle mesh.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/laplacian.h"

#include <math.h>  // fabs
#include <vector>  // std::vector, the triplets

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef Eigen::Triplet<double> Entry;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Twice the signed area of the triangle, (b - a) x (c - a).
static double doubled_area(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// An edge's coupling: -value off the diagonal both ways, +value on both ends'
// diagonals, so that every row sums to 0.
static void add_edge(std::vector<Entry> *entries, int i, int j, double value)
{
    entries->push_back(Entry(i, j, -value));
    entries->push_back(Entry(j, i, -value));
    entries->push_back(Entry(i, i, value));
    entries->push_back(Entry(j, j, value));
}

// Half the cotangent of each corner's angle, given to the edge across it:
// cot = (e1 . e2) / |e1 x e2| for the two edges leaving the corner.
SparseMatrix cotangent_laplacian(const Mesh &mesh)
{
    std::vector<Entry> entries;
    entries.reserve(mesh.triangles.size() * 12);
    for (const std::array<int, 3> &t : mesh.triangles) {
        double cross = fabs(doubled_area(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]));
        for (int corner = 0; corner < 3; corner++) {
            const PlanePoint &o = mesh.vertices[t[corner]];
            int i = t[(corner + 1) % 3], j = t[(corner + 2) % 3];
            const PlanePoint &a = mesh.vertices[i], &b = mesh.vertices[j];
            double dot = (a.x() - o.x()) * (b.x() - o.x()) + (a.y() - o.y()) * (b.y() - o.y());
            add_edge(&entries, i, j, dot / cross / 2);
        }
    }
    SparseMatrix laplacian(mesh.vertices.size(), mesh.vertices.size());
    laplacian.setFromTriplets(entries.begin(), entries.end());
    return laplacian;
}

// Each edge once, though two triangles share an inner one: the edge's
// coupling is given by the triangle that runs it from the lower index to the
// higher, or by its one triangle on the outline.
SparseMatrix uniform_laplacian(const Mesh &mesh)
{
    SparseMatrix adjacency(mesh.vertices.size(), mesh.vertices.size());
    {
        std::vector<Entry> entries;
        for (const std::array<int, 3> &t : mesh.triangles)
            for (int e = 0; e < 3; e++) {
                int i = t[e], j = t[(e + 1) % 3];
                entries.push_back(Entry(i < j ? i : j, i < j ? j : i, 1.0));
            }
        // Duplicates are summed; only whether the edge is there counts.
        adjacency.setFromTriplets(entries.begin(), entries.end());
    }
    std::vector<Entry> entries;
    for (int col = 0; col < adjacency.outerSize(); col++)
        for (SparseMatrix::InnerIterator it(adjacency, col); it; ++it)
            add_edge(&entries, (int)it.row(), (int)it.col(), 1.0);
    SparseMatrix laplacian(mesh.vertices.size(), mesh.vertices.size());
    laplacian.setFromTriplets(entries.begin(), entries.end());
    return laplacian;
}

// A third of each triangle's area to each of its corners.
SparseMatrix lumped_mass(const Mesh &mesh)
{
    std::vector<Entry> entries;
    entries.reserve(mesh.triangles.size() * 3);
    for (const std::array<int, 3> &t : mesh.triangles) {
        double third = fabs(doubled_area(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]])) / 6;
        for (int corner = 0; corner < 3; corner++)
            entries.push_back(Entry(t[corner], t[corner], third));
    }
    SparseMatrix mass(mesh.vertices.size(), mesh.vertices.size());
    mass.setFromTriplets(entries.begin(), entries.end());
    return mass;
}
