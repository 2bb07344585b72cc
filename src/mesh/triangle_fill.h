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
// and texels are the library's too.
#ifndef TRIANGLE_FILL_H
#define TRIANGLE_FILL_H

#include <allegro.h>  // BITMAP, V3D_f, POLYTYPE_*

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool triangle_fill_takes(const BITMAP *bitmap, int type, const BITMAP *texture);
// Whether fill_triangle draws into bitmap with type: an 8-bit memory bitmap
// with clipping on, type POLYTYPE_FLAT (in the solid drawing mode),
// POLYTYPE_GCOL or POLYTYPE_ATEX (with an 8-bit texture whose rows lie one
// after the other, a power of two pixels wide and high). Anything else is
// for the library's polygon3d_f.

void fill_triangle(BITMAP *bitmap, int type, const BITMAP *texture, const V3D_f &a, const V3D_f &b,
                   const V3D_f &c);
// Draws the triangle a, b, c into bitmap as polygon3d_f(bitmap, type,
// texture, 3, {&a, &b, &c}) draws it: the same pixels, in the same colours
// (flat: a.c; Gouraud: the palette index run from each corner's c; affine
// texture: u, v in texels, the texture tiled). Only pixels inside the
// bitmap's clipping rectangle are written. Corners must be finite; as in
// the library, coordinates beyond +-32767 are held there. For a bitmap and
// type that triangle_fill_takes accepts.

#endif
