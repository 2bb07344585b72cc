// measures: crossings, area and simplicity of an outline.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/measures.h"

#include <algorithm>                                   // std::min, std::max

#include <boost/geometry.hpp>                          // area, intersects, intersection, is_simple
#include <boost/geometry/geometries/linestring.hpp>    // linestring
#include <boost/geometry/geometries/ring.hpp>          // ring
#include <boost/geometry/geometries/segment.hpp>       // segment

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

namespace bg = boost::geometry;

typedef bg::model::segment<PlanePoint> Segment;
// Open (not repeated at the end), and counter-clockwise in Boost's y-up
// sense, which is the turn from +x toward +y: that turn gets a positive area.
typedef bg::model::ring<PlanePoint, false, false> OpenRing;
typedef bg::model::linestring<PlanePoint> Line;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Whether the boxes around two segments overlap: most pairs of an outline's
// edges lie far apart, and this keeps the full test for the rest.
static bool boxes_meet(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c, const PlanePoint &d)
{
    return std::max(a.x(), b.x()) >= std::min(c.x(), d.x()) && std::max(c.x(), d.x()) >= std::min(a.x(), b.x()) &&
           std::max(a.y(), b.y()) >= std::min(c.y(), d.y()) && std::max(c.y(), d.y()) >= std::min(a.y(), b.y());
}

// Tests every pair of edges that do not share a corner.
std::vector<Crossing> find_crossings(const Outline &outline)
{
    std::vector<Crossing> found;
    size_t n = outline.size();
    if (n < 4)
        return found;
    for (size_t i = 0; i < n; i++) {
        const PlanePoint &a = outline[i], &b = outline[(i + 1) % n];
        // Edge n - 1 shares corner 0 with edge 0, so edge 0 stops one short.
        size_t last = i == 0 ? n - 1 : n;
        for (size_t j = i + 2; j < last; j++) {
            const PlanePoint &c = outline[j], &d = outline[(j + 1) % n];
            if (!boxes_meet(a, b, c, d))
                continue;
            Segment first(a, b), second(c, d);
            if (!bg::intersects(first, second))
                continue;
            std::vector<PlanePoint> shared;
            bg::intersection(first, second, shared);
            found.push_back({i, j, shared.empty() ? c : shared.front()});
        }
    }
    return found;
}

// The number of meeting pairs.
int count_crossings(const Outline &outline)
{
    return (int)find_crossings(outline).size();
}

// Shoelace area through Boost.
double outline_area(const Outline &outline)
{
    OpenRing ring(outline.begin(), outline.end());
    return bg::area(ring);
}

// Boost's simplicity test of an open line.
bool path_is_simple(const std::vector<PlanePoint> &path)
{
    Line line(path.begin(), path.end());
    return bg::is_simple(line);
}

// Boost's validity test of the outline as a ring, whichever way it runs.
bool outline_is_simple(const Outline &outline)
{
    if (outline.size() < 3)
        return false;
    // Boost's simplicity test of a ring looks only for repeated corners, and
    // that of a closed line misjudges some simple outlines (Boost 1.74). Its
    // validity test of a ring lets repeated corners pass but catches spikes
    // and every crossing or touching, and checks which way the ring runs
    // only last, so that one failure is no fault here.
    OpenRing ring(outline.begin(), outline.end());
    if (!bg::is_simple(ring))
        return false;
    bg::validity_failure_type failure;
    bg::is_valid(ring, failure);
    return failure == bg::no_failure || failure == bg::failure_wrong_orientation;
}
