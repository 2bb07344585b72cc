// triangulate: ear clipping of one face.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "rig/triangulate.h"

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Twice the signed area of a, b, c: positive counter-clockwise in x, y.
static double cross(RigPoint a, RigPoint b, RigPoint c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether p lies inside or on the triangle a, b, c (counter-clockwise).
static bool in_triangle(RigPoint p, RigPoint a, RigPoint b, RigPoint c)
{
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ears cut one at a time from a counter-clockwise ring.
bool triangulate_face(const std::vector<RigPoint> &points, const std::vector<int> &face,
                      std::vector<std::array<int, 3>> *triangles)
{
    if (face.size() < 3)
        return false;
    std::vector<int> ring = face;
    double area = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        RigPoint a = points[ring[i]], b = points[ring[(i + 1) % ring.size()]];
        area += a.x * b.y - b.x * a.y;
    }
    bool reversed = area < 0;
    if (reversed)
        ring.assign(face.rbegin(), face.rend());
    while (ring.size() > 3) {
        size_t n = ring.size();
        bool cut = false;
        for (size_t i = 0; i < n && !cut; i++) {
            int prev = ring[(i + n - 1) % n], at = ring[i], next = ring[(i + 1) % n];
            RigPoint a = points[prev], b = points[at], c = points[next];
            if (cross(a, b, c) <= 0)
                continue;  // a reflex or flat corner is no ear
            bool empty = true;
            for (size_t j = 0; j < n && empty; j++) {
                int other = ring[j];
                if (other != prev && other != at && other != next && in_triangle(points[other], a, b, c))
                    empty = false;
            }
            if (!empty)
                continue;
            triangles->push_back(reversed ? std::array<int, 3>{next, at, prev}
                                          : std::array<int, 3>{prev, at, next});
            ring.erase(ring.begin() + (long)i);
            cut = true;
        }
        if (!cut)
            return false;
    }
    if (cross(points[ring[0]], points[ring[1]], points[ring[2]]) == 0)
        return false;
    triangles->push_back(reversed ? std::array<int, 3>{ring[2], ring[1], ring[0]}
                                  : std::array<int, 3>{ring[0], ring[1], ring[2]});
    return true;
}
