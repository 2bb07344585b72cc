// measures: crossings, area and simplicity of an outline.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "geometry/measures.h"

#include <math.h>     // HUGE_VAL, fabs
#include <algorithm>  // std::min, std::max, std::sort, std::reverse, std::inplace_merge
#include <cmath>      // std::isfinite
#include <float.h>    // DBL_EPSILON
#include <iterator>   // std::prev
#include <set>        // std::multiset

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

// How many open spans, per edge of the outline, crossings_by_spans may pass
// over before the sweep of the corners takes its place: about what that
// sweep costs.
static const double SPANS_WORK_MOST = 32;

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

// The edges' spans along the outline's longer axis, in order along it.
static std::vector<EdgeSpan> sorted_spans(const Outline &outline)
{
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
    return spans;
}

// How many open spans crossings_by_spans passes over, counted until the count
// exceeds most; then that count at the rate so far over all the spans.
static double spans_work(const std::vector<EdgeSpan> &spans, double most)
{
    std::vector<double> open;  // where each open span ends
    double work = 0;
    for (size_t s = 0; s < spans.size(); s++) {
        work += (double)open.size();
        if (work > most)
            return work * (double)spans.size() / (double)(s + 1);
        size_t kept = 0;
        for (double high : open)
            if (!(high < spans[s].low))
                open[kept++] = high;
        open.resize(kept);
        open.push_back(spans[s].high);
    }
    return work;
}

// The meeting pairs among those with an edge for which only[edge] holds (of
// every pair, when only is null), into *found: the spans swept in order,
// each edge tested against the edges still open where it begins. About n log
// n for an outline whose edges are short beside it, as a figure's are.
static void crossings_by_spans(const Outline &outline, const std::vector<EdgeSpan> &spans,
                               const std::vector<bool> *only, std::vector<Crossing> *found)
{
    size_t n = outline.size();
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
                found->push_back({i, j, at});
        }
        open.resize(kept);
        open.push_back(span);
    }
}

// Whether point p comes before q in the sweep: by x, then by y.
static bool point_before(const PlanePoint &p, const PlanePoint &q)
{
    return p.x() < q.x() || (p.x() == q.x() && p.y() < q.y());
}

// Which way c lies from the line through a toward b, exactly: 1 to the left
// (toward +y of a line running along +x), -1 to the right, 0 on it. A zero
// difference makes its product exactly zero; otherwise the determinant in
// doubles decides when it is clear of its rounding (Shewchuk's bound), and
// CGAL's exact predicate decides the rest.
static int turn(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c)
{
    double ax = a.x() - c.x(), ay = a.y() - c.y(), bx = b.x() - c.x(), by = b.y() - c.y();
    if ((ax == 0 || by == 0) && (ay == 0 || bx == 0))
        return 0;
    double left = ax * by, right = ay * bx;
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

// The order of open edges from below to above, at the sweep's place, for
// edges that do not cross: the one that begins later lies on one side of
// the other's line, or begins where the other does and then its far end
// tells (an edge that begins on an open edge is set aside first). A point
// lies below the edges that pass above it.
struct Below {
    typedef void is_transparent;
    const std::vector<SweepEdge> *edges;
    bool operator()(size_t i, size_t j) const
    {
        const SweepEdge &s = (*edges)[i], &t = (*edges)[j];
        if (point_before(s.first, t.first))
            return turn(s.first, s.last, t.first) > 0;
        int side = turn(t.first, t.last, s.first);
        return side != 0 ? side < 0 : turn(t.first, t.last, s.last) < 0;
    }
    bool operator()(size_t i, const PlanePoint &p) const
    {
        return turn((*edges)[i].first, (*edges)[i].last, p) > 0;
    }
    bool operator()(const PlanePoint &p, size_t i) const
    {
        return turn((*edges)[i].first, (*edges)[i].last, p) < 0;
    }
};
typedef std::multiset<size_t, Below> OpenEdges;

// The state of one sweep: the edges, those set aside for the pairwise test,
// and the open edges in order, with where each stands among them.
struct Sweep {
    const Outline *outline;
    std::vector<SweepEdge> edges;
    std::vector<bool> aside;
    OpenEdges open;
    std::vector<OpenEdges::iterator> where;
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

// Sets aside the open edge at above and the one below it while they must be
// tested, each pair that becomes neighbours after them checked in turn.
static void check_neighbours(Sweep *sweep, OpenEdges::iterator above)
{
    OpenEdges &open = sweep->open;
    while (above != open.begin() && above != open.end()) {
        OpenEdges::iterator below = std::prev(above);
        if (!must_test(*sweep, *below, *above))
            return;
        sweep->aside[*below] = sweep->aside[*above] = true;
        open.erase(below);
        above = open.erase(above);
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
    // The corners in sweep order: each edge begins at one and ends at
    // another.
    size_t n = sweep->edges.size();
    std::vector<size_t> corners(n);
    for (size_t k = 0; k < n; k++)
        corners[k] = k;
    const Outline &outline = *sweep->outline;
    std::sort(corners.begin(), corners.end(), [&](size_t k, size_t m) {
        return point_before(outline[k], outline[m]) || (!point_before(outline[m], outline[k]) && k < m);
    });
    OpenEdges &open = sweep->open;
    std::vector<size_t> here;
    for (size_t c = 0; c < n;) {
        const PlanePoint p = outline[corners[c]];
        // The open edges through p lie together, between those below it and
        // those above.
        std::pair<OpenEdges::iterator, OpenEdges::iterator> at = open.equal_range(p);
        here.assign(at.first, at.second);
        size_t through = here.size();
        for (; c < n && !point_before(p, outline[corners[c]]); c++)
            for (size_t edge : {(corners[c] + n - 1) % n, corners[c]})
                if (!sweep->aside[edge] && !point_before(sweep->edges[edge].first, p))
                    here.push_back(edge);  // begins at p
        // Every two edges through p meet there; only adjacent ones may stay.
        for (size_t a = 0; a < here.size(); a++)
            for (size_t b = a + 1; b < here.size(); b++)
                if (!adjacent(here[a], here[b], sweep->edges.size()))
                    sweep->aside[here[a]] = sweep->aside[here[b]] = true;
        // Those that end at p or are set aside leave; those that begin there
        // join.
        for (size_t k = 0; k < through; k++)
            if (sweep->aside[here[k]] || !point_before(p, sweep->edges[here[k]].last))
                open.erase(sweep->where[here[k]]);
        for (size_t k = through; k < here.size(); k++)
            if (!sweep->aside[here[k]])
                sweep->where[here[k]] = open.insert(at.second, here[k]);
        // The new neighbours, at the foot of those through p and at their
        // top (where the first may have set some aside).
        check_neighbours(sweep, open.lower_bound(p));
        OpenEdges::iterator high = open.upper_bound(p);
        if (high != open.begin() && !open.key_comp()(*std::prev(high), p))  // an edge through p
            check_neighbours(sweep, high);
    }
}

// Puts the crossings of an n-corner outline in order of edge_a, then
// edge_b: counted out by edge_a, then each edge's few sorted, as a tangled
// outline has many.
static void sort_crossings(std::vector<Crossing> *found, size_t n)
{
    if (found->size() < 2)
        return;
    std::vector<size_t> starts(n + 1, 0);
    for (const Crossing &c : *found)
        starts[c.edge_a + 1]++;
    for (size_t i = 0; i < n; i++)
        starts[i + 1] += starts[i];
    std::vector<Crossing> sorted(found->size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const Crossing &c : *found)
        sorted[next[c.edge_a]++] = c;
    for (size_t i = 0; i < n; i++)
        std::sort(sorted.begin() + starts[i], sorted.begin() + starts[i + 1],
                  [](const Crossing &p, const Crossing &q) { return p.edge_b < q.edge_b; });
    found->swap(sorted);
}

// The sweep of the corners finds the few edges that may meet others, and the
// pairwise test takes every pair with one of them: directly while that is
// less than the spans' sweep's work, else by that sweep.
static std::vector<Crossing> crossings_by_corners(const Outline &outline, const std::vector<EdgeSpan> &spans,
                                                  double work)
{
    std::vector<Crossing> found;
    size_t n = outline.size();
    Sweep sweep;
    sweep.outline = &outline;
    sweep.edges.resize(n);
    sweep.aside.assign(n, false);
    sweep.open = OpenEdges(Below{&sweep.edges});
    sweep.where.resize(n);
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
    if ((double)aside.size() * (double)n > work) {
        crossings_by_spans(outline, spans, &sweep.aside, &found);
    } else {
        for (size_t i : aside)
            for (size_t j = 0; j < n; j++) {
                PlanePoint at;
                if (j != i && !adjacent(i, j, n) && !(sweep.aside[j] && j < i) &&
                    edges_meet(outline, std::min(i, j), std::max(i, j), &at))
                    found.push_back({std::min(i, j), std::max(i, j), at});
            }
    }
    sort_crossings(&found, n);
    return found;
}

// Most pairs of a figure's edges lie far apart along an axis, and
// crossings_by_spans finds their crossings at once; where it passes over
// too many edges (long edges, many of them open together), the sweep of the
// corners takes its place.
std::vector<Crossing> find_crossings(const Outline &outline)
{
    std::vector<Crossing> found;
    size_t n = outline.size();
    if (n < 4)
        return found;
    std::vector<EdgeSpan> spans = sorted_spans(outline);
    double work = spans_work(spans, SPANS_WORK_MOST * (double)n);
    if (work > SPANS_WORK_MOST * (double)n)
        return crossings_by_corners(outline, spans, work);
    crossings_by_spans(outline, spans, nullptr, &found);
    sort_crossings(&found, n);
    return found;
}

// The corners' sweep, with the direct pairwise test for as many edges set
// aside as the spans' sweep's most work allows.
std::vector<Crossing> find_crossings_by_corners(const Outline &outline)
{
    if (outline.size() < 4)
        return std::vector<Crossing>();
    return crossings_by_corners(outline, sorted_spans(outline), SPANS_WORK_MOST * (double)outline.size());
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
