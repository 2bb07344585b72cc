// mesh: the figure's inside as triangles, and how far a placement bends
// each of them from rigid.
//
// The mesh of a figure is built once, in the bind pose: its first
// outline_count vertices are the outline's own points in ring order, exactly,
// and every further vertex lies inside the outline. Every method places the
// vertices as it places skin points, and the triangles, carried along, show
// what the outline alone does not: where the inside is sheared, squeezed or
// turned over.
#ifndef MESH_H
#define MESH_H

#include <stddef.h>              // size_t
#include <array>                 // std::array
#include <vector>                // std::vector

#include "compare/measures.h"    // PlanePoint

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A triangle mesh in the model's x/y (y down as stored). Each triangle holds
// three indices into vertices, counter-clockwise in the stored x/y: the turn
// from +x toward +y, so its signed area (b - a) x (c - a) is positive.
struct Mesh {
    std::vector<PlanePoint> vertices;            // the outline's points in ring order, then the interior points
    std::vector<std::array<int, 3>> triangles;
    size_t outline_count;                        // vertices[0 .. outline_count - 1] are the outline
};

#endif
