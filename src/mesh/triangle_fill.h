// triangle_fill: the fills' triangles written straight into the rows of an
// 8-bit memory bitmap, pixel for pixel as the library's polygon filler
// (polygon3d_f) draws them, without its per-polygon set-up. The mesh's and
// the weights' fills (mesh_fill.cpp, weight_fill.cpp) draw through it, by
// way of draw_fill_triangles.
//
// The library's rule, which this keeps: corners go to 16.16 fixed point;
// an edge covers the rows from ceil(top y) to ceil(bottom y) - 1, and a row
// the pixels from ceil(left x) to ceil(right x) - 1, each edge's x stepped
// in fixed point from its first row; a horizontal edge covers nothing. The
// Gouraud index and the texture's place are stepped in fixed point along
// the edges and across each row as the library steps them, so the colours
// and texels are the library's too. An edge's set-up depends on its two
// corners alone, so a mesh's triangles, which share their edges, can share
// it (fill_mesh_triangle).
#ifndef TRIANGLE_FILL_H
#define TRIANGLE_FILL_H

#include <allegro.h>  // BITMAP, V3D_f, POLYTYPE_*
#include <stddef.h>   // size_t
#include <stdint.h>   // int32_t
#include <vector>     // std::vector

#include "mesh/mesh.h"  // Mesh, its edges

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Pixels x0..x1 - 1 by y0..y1 - 1 of a bitmap; empty when x0 >= x1.
struct FillBox {
    int x0, y0, x1, y1;
};

// One edge as the library's filler keeps it (16.16 fixed point): its rows,
// its x on the current row and the step per row, and the value carried along
// it (the Gouraud index c, or the texture's u and v). The filler's own.
struct FillEdge {
    int top, bottom;  // rows top..bottom
    int32_t x, dx;
    int32_t c, dc;
    int32_t u, du, v, dv;
};

// A mesh's edges set up for fill_mesh_triangle (set_up_mesh_edges), each
// once for the two triangles on either side of it.
struct MeshFillEdges {
    std::vector<FillEdge> edges;            // by the mesh's edge index
    std::vector<unsigned char> holds_rows;  // whether each holds a row of the clipping rectangle
    std::vector<int32_t> fixed_y;           // each corner's y in fixed point
    std::vector<int> rows;                  // and its first row
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool triangle_fill_takes(const BITMAP *bitmap, int type, const BITMAP *texture);
// Whether fill_triangle draws into bitmap with type: an 8-bit memory bitmap
// with clipping on, type POLYTYPE_FLAT (in the solid drawing mode),
// POLYTYPE_GCOL, POLYTYPE_ATEX or POLYTYPE_ATEX_MASK (with an 8-bit texture whose rows lie one
// after the other, a power of two pixels wide and high). Anything else is
// for the library's polygon3d_f.

FillBox fill_triangle(BITMAP *bitmap, int type, const BITMAP *texture, const V3D_f &a, const V3D_f &b,
                      const V3D_f &c);
// Draws the triangle a, b, c into bitmap as polygon3d_f(bitmap, type,
// texture, 3, {&a, &b, &c}) draws it: the same pixels, in the same colours
// (flat: a.c; Gouraud: the palette index run from each corner's c; affine
// texture: u, v in texels, the texture tiled; masked: texels of
// MASK_COLOR_8, 0, left as they are). Only pixels inside the
// bitmap's clipping rectangle are written. Corners must be finite; as in
// the library, coordinates beyond +-32767 are held there. For a bitmap and
// type that triangle_fill_takes accepts. Returns the box of the rows' runs
// it wrote (every pixel written lies in it; a masked run's transparent
// texels too), empty when it wrote none.

void set_up_mesh_edges(MeshFillEdges *scratch, const BITMAP *bitmap, int type, const Mesh &mesh,
                       const std::vector<V3D_f> &corners, const std::vector<char> &drawable);
// Sets up into scratch each edge of the mesh (indexed: index_mesh_edges)
// whose two corners (corners, one per vertex) are drawable, as the filler
// sets up its edges into bitmap with type; an edge with a corner that is
// not holds no row. Corners that are drawable must be finite.

FillBox fill_mesh_triangle(BITMAP *bitmap, int type, const BITMAP *texture, const Mesh &mesh, size_t triangle,
                           int colour, const MeshFillEdges &scratch);
// fill_triangle of the mesh's triangle (an index into mesh.triangles), its
// corners corners[t[0]], corners[t[1]], corners[t[2]], the flat type in
// colour (fill_triangle's a.c), from its edges as set_up_mesh_edges has set
// them up from those corners into this bitmap with this type: the same
// pixels and colours. For a triangle whose three corners are drawable.

#endif
