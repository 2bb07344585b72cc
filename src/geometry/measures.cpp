// measures: crossings, area and simplicity of an outline.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "geometry/measures.h"

#include <math.h>     // HUGE_VAL, fabs
#include <algorithm>  // std::min, std::max, std::sort, std::reverse, std::inplace_merge
#include <cmath>      // std::isfinite
#include <float.h>    // DBL_EPSILON

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>  // exact orientation on doubles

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

// Shewchuk's bound on the rounding of a 2 by 2 orientation determinant in
// doubles, over the sum of its two products' sizes; below TURN_FLOOR that
// sum may hold numbers too small for the bound, and the exact test decides.
static const double TURN_BOUND = (3.0 + 16.0 * DBL_EPSILON / 2) * DBL_EPSILON / 2;
static const double TURN_FLOOR = 1e-280;

// The edges set aside by the sweep that are tested against every other edge
// directly; past this many, the sweep along an axis tests them.
static const size_t DIRECT_TESTS_MOST = 64;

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

// Sorts the spans into order along the axis by merging the runs they come in: an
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

// Whether edges i < j of the outline meet, by the side tests and then
// Boost's; where, in *at: the first point Boost gives, or corner j.
static bool edges_meet(const Outline &outline, size_t i, size_t j, PlanePoint *at)
{
    size_t n = outline.size();
    const PlanePoint &a = outline[i], &b = outline[(i + 1) % n];
    const PlanePoint &c = outline[j], &d = outline[(j + 1) % n];
    if (!boxes_meet(a, b, c, d) || clearly_one_side(a, b, c, d) || clearly_one_side(c, d, a, b))
        return false;
    Segment first(a, b), second(c, d);
    if (!bg::intersects(first, second))
        return false;
    std::vector<PlanePoint> shared;
    bg::intersection(first, second, shared);
    *at = shared.empty() ? c : shared.front();
    return true;
}

// The meeting pairs among those with an edge for which only[edge] holds (of
// every pair, when only is null): the edges swept along the outline's longer
// axis, in order of where they begin, each tested against the edges still
// open there.
static std::vector<Crossing> crossings_by_spans(const Outline &outline, const std::vector<bool> *only)
{
    std::vector<Crossing> found;
    size_t n = outline.size();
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
            if (adjacent(i, j, n) || (only && !(*only)[i] && !(*only)[j]))
                continue;
            PlanePoint at;
            if (edges_meet(outline, i, j, &at))
                found.push_back({i, j, at});
        }
        open.resize(kept);
        open.push_back(span);
    }
    return found;
}

// Whether point p comes before q in the sweep: by x, then by y.
static bool point_before(const PlanePoint &p, const PlanePoint &q)
{
    return p.x() < q.x() || (p.x() == q.x() && p.y() < q.y());
}

// Which way c lies from the line through a toward b, exactly: 1 to the left
// (toward +y of a line running along +x), -1 to the right, 0 on it. The
// determinant in doubles decides when it is clear of its rounding (Shewchuk's
// bound); CGAL's exact predicate decides the rest.
static int turn(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    double left = (a.x() - c.x()) * (b.y() - c.y()), right = (a.y() - c.y()) * (b.x() - c.x());
    double det = left - right, bound = TURN_BOUND * (fabs(left) + fabs(right));
    if (bound > TURN_FLOOR) {
        if (det > bound)
            return 1;
        if (-det > bound)
            return -1;
    }
    typedef CGAL::Exact_predicates_inexact_constructions_kernel::Point_2 Point;
    return (int)CGAL::orientation(Point(a.x(), a.y()), Point(b.x(), b.y()), Point(c.x(), c.y()));
}

// One edge as the sweep sees it: its end points in sweep order.
struct SweepEdge {
    PlanePoint first, last;
};

// The state of one sweep: the edges, those set aside for the pairwise test,
// and the open edges from below to above.
struct Sweep {
    const Outline *outline;
    std::vector<SweepEdge> edges;
    std::vector<bool> aside;
    std::vector<size_t> open;
};

// Whether two open edges must go to the pairwise test: those not adjacent
// that cross, exactly or by edges_meet (which may see a touch within
// rounding that the exact test does not). Edges that touch, or lie along one
// line, meet where a corner of one lies on the other, and sweep_corners
// sees them there; adjacent edges meet at their shared corner, or fold back
// along one line, and leave the order as it is.
static bool must_test(const Sweep &sweep, size_t i, size_t j)
{
    if (adjacent(i, j, sweep.outline->size()))
        return false;
    const SweepEdge &s = sweep.edges[i], &t = sweep.edges[j];
    PlanePoint at;
    return (turn(s.first, s.last, t.first) * turn(s.first, s.last, t.last) < 0 &&
            turn(t.first, t.last, s.first) * turn(t.first, t.last, s.last) < 0) ||
           edges_meet(*sweep.outline, std::min(i, j), std::max(i, j), &at);
}

// Sets aside the open edges at k - 1 and k while they must be tested, each
// pair that becomes neighbours after them checked in turn.
static void check_neighbours(Sweep *sweep, size_t k)
{
    std::vector<size_t> &open = sweep->open;
    while (k >= 1 && k < open.size() && must_test(*sweep, open[k - 1], open[k])) {
        sweep->aside[open[k - 1]] = sweep->aside[open[k]] = true;
        open.erase(open.begin() + (k - 1), open.begin() + (k + 1));
        k--;
    }
}

// Sweeps the corners in order (Bentley and Ottmann's sweep line, as Shamos
// and Hoey use it to tell whether any segments meet), keeping the open edges
// ordered from below to above. Two edges that meet are neighbours in that
// order before the first point where they meet, or both pass through a
// corner there; the sweep tests just those. Where any pair must be tested it
// sets both edges aside, and the order of the rest still holds: every pair
// that meets has an edge set aside when the sweep ends.
static void sweep_corners(Sweep *sweep)
{
    struct Event {
        PlanePoint at;
        size_t edge;
    };
    std::vector<Event> events;
    events.reserve(2 * sweep->edges.size());
    for (size_t i = 0; i < sweep->edges.size(); i++)
        if (!sweep->aside[i]) {
            events.push_back({sweep->edges[i].first, i});
            events.push_back({sweep->edges[i].last, i});
        }
    std::sort(events.begin(), events.end(), [](const Event &p, const Event &q) {
        return point_before(p.at, q.at) || (!point_before(q.at, p.at) && p.edge < q.edge);
    });
    std::vector<size_t> &open = sweep->open;
    std::vector<size_t> here;
    for (size_t e = 0; e < events.size();) {
        const PlanePoint p = events[e].at;
        // The open edges through p lie together, between those below it and
        // those above.
        size_t low = std::partition_point(open.begin(), open.end(),
                                          [&](size_t i) {
                                              return turn(sweep->edges[i].first, sweep->edges[i].last, p) > 0;
                                          }) -
                     open.begin();
        size_t high = std::partition_point(open.begin() + low, open.end(),
                                           [&](size_t i) {
                                               return turn(sweep->edges[i].first, sweep->edges[i].last, p) == 0;
                                           }) -
                      open.begin();
        here.assign(open.begin() + low, open.begin() + high);
        for (; e < events.size() && !point_before(p, events[e].at); e++)
            if (point_before(events[e].at, sweep->edges[events[e].edge].last) && !sweep->aside[events[e].edge])
                here.push_back(events[e].edge);  // begins at p
        // Every two edges through p meet there; only adjacent ones may stay.
        for (size_t a = 0; a < here.size(); a++)
            for (size_t b = a + 1; b < here.size(); b++)
                if (!adjacent(here[a], here[b], sweep->edges.size()))
                    sweep->aside[here[a]] = sweep->aside[here[b]] = true;
        // Those that go on past p, in order of their direction from it.
        size_t kept = 0;
        for (size_t i : here)
            if (!sweep->aside[i] && point_before(p, sweep->edges[i].last))
                here[kept++] = i;
        here.resize(kept);
        std::sort(here.begin(), here.end(), [&](size_t i, size_t j) {
            return turn(p, sweep->edges[i].last, sweep->edges[j].last) > 0;
        });
        open.erase(open.begin() + low, open.begin() + high);
        open.insert(open.begin() + low, here.begin(), here.end());
        // The new neighbours: at the foot of those, then at their top, which
        // edges set aside at the foot may have moved down (or set aside).
        check_neighbours(sweep, low);
        if (!here.empty() && !sweep->aside[here.back()]) {
            size_t k = std::min(low + here.size(), open.size()) - 1;
            while (open[k] != here.back())
                k--;
            check_neighbours(sweep, k + 1);
        }
    }
}

// The sweep of the corners finds the few edges that may meet others; the
// pairwise test then takes every pair with one of them, directly while they
// are few, else by crossings_by_spans.
std::vector<Crossing> find_crossings(const Outline &outline)
{
    std::vector<Crossing> found;
    size_t n = outline.size();
    if (n < 4)
        return found;
    Sweep sweep;
    sweep.outline = &outline;
    sweep.edges.resize(n);
    sweep.aside.assign(n, false);
    for (size_t i = 0; i < n; i++) {
        const PlanePoint &a = outline[i], &b = outline[(i + 1) % n];
        sweep.edges[i] = point_before(a, b) ? SweepEdge{a, b} : SweepEdge{b, a};
        // No order holds a point, nor an edge with a coordinate that is not
        // a number.
        sweep.aside[i] = !point_before(sweep.edges[i].first, sweep.edges[i].last) || !std::isfinite(a.x()) ||
                         !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y());
    }
    sweep_corners(&sweep);
    std::vector<size_t> aside;
    for (size_t i = 0; i < n; i++)
        if (sweep.aside[i])
            aside.push_back(i);
    if (aside.size() > DIRECT_TESTS_MOST) {
        found = crossings_by_spans(outline, &sweep.aside);
    } else {
        for (size_t i : aside)
            for (size_t j = 0; j < n; j++) {
                PlanePoint at;
                if (j != i && !adjacent(i, j, n) && !(sweep.aside[j] && j < i) &&
                    edges_meet(outline, std::min(i, j), std::max(i, j), &at))
                    found.push_back({std::min(i, j), std::max(i, j), at});
            }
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
