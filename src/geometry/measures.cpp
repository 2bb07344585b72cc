// measures: crossings, area and simplicity of an outline.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "geometry/measures.h"

#include <math.h>     // HUGE_VAL, fabs
#include <algorithm>  // std::min, std::max, std::sort, std::reverse, std::inplace_merge
#include <cmath>      // std::isfinite

#include <boost/geometry.hpp>                        // area, intersects, intersection, is_simple
#include <boost/geometry/geometries/linestring.hpp>  // linestring
#include <boost/geometry/geometries/ring.hpp>        // ring
#include <boost/geometry/geometries/segment.hpp>     // segment

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// How far off a line, over the lengths the side is computed from, a point
// must lie for clearly_one_side: a million times the rounding of a double.
static const double SIDE_MARGIN = 1e-10;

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

// Whether c and d lie on the same side of the line through a and b, each
// clearly off it: far enough that no rounding of the sides (Boost's or
// these) could put either on the line or across it. Such edges cannot meet,
// and this decides most pairs whose boxes meet for a fraction of Boost's
// test; the rest go to Boost.
static bool clearly_one_side(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c, const PlanePoint &d)
{
    double ux = b.x() - a.x(), uy = b.y() - a.y();
    double cx = c.x() - a.x(), cy = c.y() - a.y(), dx = d.x() - a.x(), dy = d.y() - a.y();
    double side_c = ux * cy - uy * cx, side_d = ux * dy - uy * dx;
    double margin = SIDE_MARGIN * (fabs(ux) + fabs(uy)) * (fabs(cx) + fabs(cy) + fabs(dx) + fabs(dy));
    return (side_c > margin && side_d > margin) || (side_c < -margin && side_d < -margin);
}

// One edge's extent along the sweep's axis, and across it.
struct EdgeSpan {
    double low, high;
    size_t edge;
    double across_low, across_high;
};

// Whether two edges of an n-corner outline share a corner.
static bool adjacent(size_t i, size_t j, size_t n)
{
    size_t gap = i < j ? j - i : i - j;
    return gap == 1 || gap == n - 1;
}

// Whether span p comes before span q in the sweep: by where it begins, then
// by edge.
static bool sweeps_before(const EdgeSpan &p, const EdgeSpan &q)
{
    return p.low < q.low || (p.low == q.low && p.edge < q.edge);
}

// Sorts the spans into sweep order by merging the runs they come in: an
// outline's edges, taken round the ring, begin further and further along the
// axis for a stretch, then less and less, so a run of either kind is one
// piece, reversed if it falls, and the pieces are merged pairwise until one
// is left. No two spans are equal in that order, so the result is the one
// sort would give, in n log(runs) rather than n log n.
static void sort_by_runs(std::vector<EdgeSpan> *spans)
{
    std::vector<EdgeSpan> &s = *spans;
    std::vector<size_t> starts;
    for (size_t begin = 0; begin < s.size();) {
        size_t end = begin + 1;
        if (end < s.size() && sweeps_before(s[end], s[begin])) {
            while (end < s.size() && sweeps_before(s[end], s[end - 1]))
                end++;
            std::reverse(s.begin() + begin, s.begin() + end);
        } else {
            while (end < s.size() && sweeps_before(s[end - 1], s[end]))
                end++;
        }
        starts.push_back(begin);
        begin = end;
    }
    starts.push_back(s.size());
    while (starts.size() > 2) {
        std::vector<size_t> merged;
        for (size_t k = 0; k + 2 < starts.size(); k += 2) {
            std::inplace_merge(s.begin() + starts[k], s.begin() + starts[k + 1], s.begin() + starts[k + 2],
                               sweeps_before);
            merged.push_back(starts[k]);
        }
        if (starts.size() % 2 == 0)
            merged.push_back(starts[starts.size() - 2]);  // an odd run out waits for the next round
        merged.push_back(s.size());
        starts.swap(merged);
    }
}

// Sweeps the edges along the outline's longer axis, in order of where they
// begin, and tests each only against the edges still open there: about n log
// n for an outline whose edges are short beside it, as a figure's are.
std::vector<Crossing> find_crossings(const Outline &outline)
{
    std::vector<Crossing> found;
    size_t n = outline.size();
    if (n < 4)
        return found;
    double min_x = outline[0].x(), max_x = min_x, min_y = outline[0].y(), max_y = min_y;
    for (const PlanePoint &p : outline) {
        min_x = std::min(min_x, p.x()), max_x = std::max(max_x, p.x());
        min_y = std::min(min_y, p.y()), max_y = std::max(max_y, p.y());
    }
    bool along_x = !(max_y - min_y > max_x - min_x);  // a point that is not a number sweeps along x
    std::vector<EdgeSpan> spans(n);
    for (size_t i = 0; i < n; i++) {
        const PlanePoint &a = outline[i], &b = outline[(i + 1) % n];
        double u = along_x ? a.x() : a.y(), v = along_x ? b.x() : b.y();
        double p = along_x ? a.y() : a.x(), q = along_x ? b.y() : b.x();
        if (std::isfinite(u) && std::isfinite(v) && std::isfinite(p) && std::isfinite(q))
            spans[i] = {std::min(u, v), std::max(u, v), i, std::min(p, q), std::max(p, q)};
        else
            spans[i] = {-HUGE_VAL, HUGE_VAL, i, -HUGE_VAL,
                        HUGE_VAL};  // open everywhere, tested against every edge
    }
    sort_by_runs(&spans);
    std::vector<EdgeSpan> open;
    for (const EdgeSpan &span : spans) {
        size_t kept = 0;
        for (size_t k = 0; k < open.size(); k++) {
            const EdgeSpan other = open[k];
            if (other.high < span.low)  // spans that ended before this one begins are done
                continue;
            open[kept++] = other;
            // Open here, so the two meet along the sweep; their boxes meet
            // only if they meet across it too.
            if (other.across_high < span.across_low || span.across_high < other.across_low)
                continue;
            size_t i = std::min(span.edge, other.edge), j = std::max(span.edge, other.edge);
            if (adjacent(i, j, n))
                continue;
            const PlanePoint &a = outline[i], &b = outline[(i + 1) % n];
            const PlanePoint &c = outline[j], &d = outline[(j + 1) % n];
            if (!boxes_meet(a, b, c, d) || clearly_one_side(a, b, c, d) || clearly_one_side(c, d, a, b))
                continue;
            Segment first(a, b), second(c, d);
            if (!bg::intersects(first, second))
                continue;
            std::vector<PlanePoint> shared;
            bg::intersection(first, second, shared);
            found.push_back({i, j, shared.empty() ? c : shared.front()});
        }
        open.resize(kept);
        open.push_back(span);
    }
    std::sort(found.begin(), found.end(), [](const Crossing &p, const Crossing &q) {
        return p.edge_a < q.edge_a || (p.edge_a == q.edge_a && p.edge_b < q.edge_b);
    });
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
