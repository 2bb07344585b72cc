/*
 * Cuts a rectangle into a grid of triangles and measures how a triangle's area changes once its
 * vertices are moved. The grid is numbered row by row, while the mesh numbers the rim first, so a
 * lookup table translates between the two when the triangles are made.
 */
#include "support/strip_mesh.h"

#include <vector>

namespace {

// The cross product of two sides is positive for counter-clockwise corners. The factor of two
// cancels in area_ratio, where a negative result means the triangle has flipped over.
double doubled_area(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

}  // namespace

Mesh strip_mesh(double length, double half_width, int columns, int rows)
{
    auto grid = [&](int c, int r) { return r * (columns + 1) + c; };
    // The ring: bottom edge left to right, right edge up, top edge right to
    // left, left edge down.
    std::vector<int> ring;
    ring.reserve(2 * (columns + rows));
    // Each side leaves its last corner to the next one, so no vertex repeats: 4 columns by 2 rows
    // give 4 + 2 + 4 + 2 = 12.
    for (int c = 0; c < columns; c++)
        ring.push_back(grid(c, 0));
    for (int r = 0; r < rows; r++)
        ring.push_back(grid(columns, r));
    for (int c = columns; c > 0; c--)
        ring.push_back(grid(c, rows));
    for (int r = rows; r > 0; r--)
        ring.push_back(grid(0, r));

    // Maps a grid number to its mesh index; -1 marks a vertex not yet added, which is how the
    // later pass finds the inner ones.
    std::vector<int> place((columns + 1) * (rows + 1), -1);
    Mesh mesh;
    auto add = [&](int g) {
        place[g] = (int)mesh.vertices.size();
        // With 4 columns and 2 rows, g = 7 is column 2, row 1: x is half the length and y is 0.
        mesh.vertices.push_back(PlanePoint(length * (g % (columns + 1)) / columns,
                                           half_width * (2.0 * (g / (columns + 1)) / rows - 1)));
    };
    for (int g : ring)
        add(g);
    mesh.outline_count = mesh.vertices.size();
    for (int g = 0; g < (int)place.size(); g++)
        if (place[g] < 0)
            add(g);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            int a = place[grid(c, r)], b = place[grid(c + 1, r)];
            int d = place[grid(c, r + 1)], e = place[grid(c + 1, r + 1)];
            mesh.triangles.push_back({a, b, e});
            mesh.triangles.push_back({a, e, d});
        }
    return mesh;
}

double area_ratio(const Mesh &mesh, const std::vector<PlanePoint> &placed, size_t t)
{
    const std::array<int, 3> &tri = mesh.triangles[t];
    return doubled_area(placed[tri[0]], placed[tri[1]], placed[tri[2]]) /
           doubled_area(mesh.vertices[tri[0]], mesh.vertices[tri[1]], mesh.vertices[tri[2]]);
}
