// measures: points of the plane and closed outlines, and what is counted on
// an outline, with Boost.Geometry doing the geometry: the crossings of its
// edges (found by sweeps, with CGAL's exact orientation keeping the order of
// long edges), its area, and whether it is simple. The floor of the
// instrument's core: the figure's loader, the mesh, the weights, the
// skinning methods and every program measure with these.
#ifndef MEASURES_H
#define MEASURES_H

#include <stddef.h>  // size_t
#include <vector>    // std::vector

#include <boost/geometry/geometries/point_xy.hpp>  // point_xy

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef boost::geometry::model::d2::point_xy<double> PlanePoint;

// Corners of a closed polygon, not repeated at the end: edge i runs from
// corner i to corner (i + 1) % n.
typedef std::vector<PlanePoint> Outline;

// Two non-adjacent edges of an outline that meet, and a point they share.
struct Crossing {
    size_t edge_a, edge_b;  // edge_a < edge_b
    PlanePoint at;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::vector<Crossing> find_crossings(const Outline &outline);
// Every pair of non-adjacent edges that has a point in common (crossing or
// touching), in order of edge_a, then edge_b. An outline of fewer than four
// corners has no such pairs.

std::vector<Crossing> find_crossings_by_corners(const Outline &outline);
// find_crossings(outline), always by the sweep of the corners that
// find_crossings turns to where the outline's edges are long: the same pairs
// and points, for a test of that sweep on outlines of any kind.

int count_crossings(const Outline &outline);
// find_crossings(outline).size(): 0 for a simple polygon.

double outline_area(const Outline &outline);
// Signed area: positive when the corners run from +x toward +y (clockwise
// on the screen, where y grows downward). A crossed outline counts each lobe
// with the sign of its own turn, so a figure eight of two equal lobes has 0.

bool path_is_simple(const std::vector<PlanePoint> &path);
// Boost.Geometry's judgement of an open line through the points: true when no
// two of its edges meet except consecutive ones in their shared corner (no
// zero-length edge, no fold back along the previous edge, no crossing or
// touching).

bool outline_is_simple(const Outline &outline);
// Boost.Geometry's judgement of the outline as a ring, whichever way it
// runs: true when it meets itself nowhere but where consecutive edges share
// a corner (no crossing, touching, repeated corner or fold back along an
// edge). Fewer than three corners never make a simple outline.

#endif
