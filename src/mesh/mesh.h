// mesh: the figure's inside as triangles, and how far a placement bends
// each of them from rigid.
//
// The mesh of a figure is built once, from its bind outline: its first
// outline_count vertices are the outline's own points in ring order, exactly,
// and every further vertex lies inside the outline or on one of its edges.
// Every method places the vertices as it places skin points, and the
// triangles, carried along, show what the outline alone does not: where the
// inside is sheared, squeezed or turned over.
//
// The triangulation is CGAL's constrained Delaunay triangulation of the
// outline, refined by its Delaunay mesher without splitting constrained
// edges (Delaunay_mesher_no_edge_refinement_2; Shewchuk's refinement,
// "Delaunay refinement algorithms for triangular mesh generation", 2002).
// The mesher aims for triangles whose longest edge is at most
// MESH_SIZE_SHARE of the outline's width (outline_width) and whose smallest
// angle is at least about 20.7 degrees, CGAL's default shape bound; near an
// outline edge longer than that size, which it may not split, it leaves
// larger triangles and smaller angles (the demo's figure: 30 angles under
// 20.5 degrees, the smallest 11.5, some of them a few triangles inside).
// An outline edge longer than MESH_SPLIT_SHARE of the width would leave
// triangles that span the body, so the mesh cuts it first, into the fewest
// equal pieces no longer than the size: the points between are added
// vertices, on the edge, and the outline itself keeps its own points. The
// width is the median of the outline's chords, not the narrowest: a pointed
// tip would set the size for the whole figure (the tail's, 0.08 units
// across, would give it nearly ten thousand triangles), where the middle of
// the body sets how finely its bends are seen. CGAL's own order depends only
// on the points and the order it is given them (its bad faces are ordered by
// their corners' coordinates, its walks by a fixed seed); it is given the
// ring as it runs counter-clockwise, whichever way the outline runs, so that
// both ways give one mesh. The result is put into a canonical order as
// well: the added vertices sorted by x, then y, each triangle starting at
// its lowest index, the triangles sorted.
//
// The measures, per triangle (a, b, c) in the bind pose and (a', b', c')
// placed. The Jacobian of the affine map between them is
//   J = [b' - a', c' - a'] [b - a, c - a]^-1,
// a 2x2 matrix with singular values s1 >= s2 >= 0 and det J = +-s1 s2, the
// placed signed area over the bind one. For J = [[p, q], [r, s]] they come
// in closed form (Blinn, "Consider the lowly 2x2 matrix", 1996):
//   E = (p + s) / 2, F = (p - s) / 2, G = (r + q) / 2, H = (r - q) / 2,
//   s1 = sqrt(E^2 + H^2) + sqrt(F^2 + G^2),
//   s2 = |sqrt(E^2 + H^2) - sqrt(F^2 + G^2)|.
// A triangle is flipped when det J <= 0: it has turned over, or collapsed.
// For one that is not, its distortion is the symmetric Dirichlet energy
//   D = s1^2 + s2^2 + 1 / s1^2 + 1 / s2^2 - 4
//     = |J|_F^2 (1 + 1 / det(J)^2) - 4,
// since |J^-1|_F^2 = |J|_F^2 / det(J)^2 for a 2x2 matrix (Smith and
// Schaefer, "Bijective parameterization with free boundaries", SIGGRAPH
// 2015; Rabinovich et al., "Scalable locally injective mappings", 2017):
// 0 for a rigid move, growing without bound as the triangle is stretched,
// squeezed or sheared, and infinite as it collapses. Its conformal
// distortion s1 / s2 is 1 for a rigid move or a uniform scale and grows
// with the shear.
#ifndef MESH_H
#define MESH_H

#include <math.h>    // sqrt, for lanes_sqrt where the machine has no vector one
#include <stddef.h>  // size_t
#include <array>     // std::array
#include <vector>    // std::vector
#ifdef __SSE2__
#include <emmintrin.h>  // _mm_sqrt_pd: two square roots in one instruction
#endif

#include "geometry/measures.h"  // PlanePoint, Outline

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The longest triangle edge the mesher aims for, as a share of the
// outline's width: five or six triangles' edges across the body, and 1,040
// triangles for the demo's figure.
static const double MESH_SIZE_SHARE = 0.18;

// The longest outline edge the mesh keeps whole, as a share of the outline's
// width. The mesher may add no point inside the circle that has an outline
// edge as its diameter, so an edge nearly as long as the body is wide keeps
// it from the whole body there, and its triangles span it. The end of a
// strip is as long as the strip is wide, and is cut; the demo's figure's
// longest edge is 0.79 of its width, the other shipped figures' at most
// 0.58, and none is cut.
static const double MESH_SPLIT_SHARE = 0.9;

// How near an outline edge a segment's end given to build_mesh_with_segments
// must lie to be taken as on it, as a share of the outline's width: the
// rounding of a point cut from a segment where it meets the edge.
static const double SEGMENT_END_TOLERANCE = 1e-9;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A triangle mesh in the model's x/y (y down as stored). Each triangle holds
// three indices into vertices, counter-clockwise in the stored x/y: the turn
// from +x toward +y, so its signed area (b - a) x (c - a) is positive.
struct Mesh {
    std::vector<PlanePoint> vertices;  // the outline's points in ring order, then the added points
    std::vector<std::array<int, 3>> triangles;
    size_t outline_count;       // vertices[0 .. outline_count - 1] are the outline
    std::vector<int> boundary;  // the mesh's edge as a ring: each outline point, then the points
                                // added on its edge to the next; empty for the outline alone
    // Filled by index_mesh_edges, for drawing; empty until then.
    std::vector<std::array<int, 2>> edges;           // each edge of the triangles once: its two vertices
    std::vector<std::array<int, 3>> triangle_edges;  // triangle (a, b, c)'s edges c-a, a-b, b-c, into edges
};

// A segment the mesh must have among its edges (build_mesh_with_segments).
struct MeshSegment {
    PlanePoint start, end;
};

// One triangle's bind shape as its strains need it: B^-1, the inverse of
// the matrix whose columns are its bind edges b - a and c - a, row by row,
// then 1 / det B and its bind area det B / 2.
struct BindTriangle {
    double inverse[4];
    double inverse_det;
    double area;
};

// Two triangles' numbers side by side (GCC's and Clang's vectors): each
// lane is rounded as a double of its own, so that the Jacobians' measures
// and the ideal's turns take two triangles at a time, one square root and
// one division serving both, with the same numbers as one at a time.
typedef double Lanes __attribute__((vector_size(16)));

// One triangle of a placement against the bind pose.
struct TriangleStrain {
    double bind_area;  // its area in the bind pose, > 0
    double det;        // det J: its placed signed area over bind_area
    double s1, s2;     // J's singular values, s1 >= s2 >= 0
    double energy;     // the symmetric Dirichlet energy; meaningful only when det > 0
};

// The measures of a whole placement of the mesh.
struct MeshMeasures {
    int flipped;             // triangles with det J <= 0
    double distortion_mean;  // of the energy over the triangles not flipped, weighted by bind area
    double distortion_max;   // of the energy over the triangles not flipped
    double conformal_max;    // of s1 / s2 over the triangles not flipped: the worst shear
    double area_min;         // of det J over all triangles: the worst squeeze, negative where flipped
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

double outline_width(const Outline &outline);
// The outline's width: the median of its chords, each from a corner inward
// along the corner's normal (perpendicular to the line from the corner
// before it to the one after) to the first edge it meets; of an even count
// the lower middle one. 0 for fewer than three corners.

Mesh build_mesh(const Outline &outline);
// The mesh of a simple outline (either way round), as the header describes.
// The same outline gives the same mesh, vertex for vertex and triangle for
// triangle. An outline that cannot be meshed with every corner a vertex and
// every edge (or its pieces) an edge of the mesh (fewer than three corners,
// two corners in one place, edges that cross or touch) gives its corners and
// no triangles.

void index_mesh_edges(Mesh *mesh);
// Fills the mesh's edges and triangle_edges from its triangles, the edges
// in the order the triangles first name them.

std::vector<int> mesh_boundary(const Mesh &mesh);
// The mesh's boundary ring, as vertex indices in the outline's order: its
// boundary, or 0 .. outline_count - 1 where that is empty.

Mesh build_mesh_with_segments(const Outline &outline, const std::vector<MeshSegment> &segments);
// The mesh of a simple outline with further edges inside: each segment, which
// lies inside the outline and may end on one of its edges (to within
// SEGMENT_END_TOLERANCE of its width), is cut into equal pieces no longer
// than the mesher's size bound (the mesher keeps constrained edges whole),
// which become edges of the mesh. An end on an edge becomes a corner of the
// outline, after that edge's first corner: the mesh's first outline_count
// vertices are the outline so widened, in ring order. The size bound is the
// outline's own, as build_mesh's. Segments may meet only at their ends; ones
// that cross each other or the outline give the widened outline's corners
// and no triangles, as does an outline build_mesh refuses.

double triangle_area(const PlanePoint &a, const PlanePoint &b, const PlanePoint &c);
// Signed area: positive when a, b, c turn from +x toward +y.

BindTriangle bind_triangle(const PlanePoint bind[3]);
// The triangle's bind shape, computed once for all its strains. bind must
// have a positive area.

std::vector<BindTriangle> bind_triangles(const Mesh &mesh);
// bind_triangle of every triangle of the mesh, in mesh order.

TriangleStrain triangle_strain(const PlanePoint bind[3], const PlanePoint placed[3]);
// The triangle's Jacobian from bind to placed, as the header defines it:
// placed_strain(bind_triangle(bind), placed). bind must have a positive area.

TriangleStrain placed_strain(const BindTriangle &bind, const PlanePoint placed[3]);
// The Jacobian of the triangle whose bind shape is bind, placed at placed.

std::vector<TriangleStrain> mesh_strains(const Mesh &mesh, const std::vector<PlanePoint> &placed);
// triangle_strain of every triangle, in mesh order, with placed[i] where
// vertex i has gone (placed holds one point per vertex).

std::vector<TriangleStrain> mesh_strains(const Mesh &mesh, const std::vector<BindTriangle> &bind,
                                         const std::vector<PlanePoint> &placed);
// The same from the triangles' bind shapes, bind_triangles(mesh), made once
// for every placement of the mesh.

void mesh_strains(const Mesh &mesh, const std::vector<BindTriangle> &bind, const std::vector<PlanePoint> &placed,
                  std::vector<TriangleStrain> *strains);
// The same into strains, whose room is kept from one placement to the next.

// Each lane's square root.
static inline Lanes lanes_sqrt(Lanes x)
{
#ifdef __SSE2__
    return (Lanes)_mm_sqrt_pd((__m128d)x);
#else
    return Lanes{sqrt(x[0]), sqrt(x[1])};
#endif
}

MeshMeasures measure_strains(const std::vector<TriangleStrain> &strains);
// The five measures of the triangles. Where every triangle is flipped (or
// there are none), distortion_mean and distortion_max are 0 and
// conformal_max 1, as for a rigid move; area_min of no triangles is 0.

#endif
