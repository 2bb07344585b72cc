// Test support: a straight strip of triangles along +x, as the figure's mesh
// is laid out, for the weights and Direct Delta Mush tests.
#pragma once

#include "mesh/mesh.h"

// The rectangle [0, length] x [-half_width, half_width] cut into columns x
// rows squares, each split into two triangles counter-clockwise in x/y. The
// outline's vertices come first, in ring order from (0, -half_width) along
// +x, then the inner ones. With rows even, a row of vertices lies on y = 0.
Mesh strip_mesh(double length, double half_width, int columns, int rows);

// The signed area of triangle t as placed, over its signed area in the mesh:
// the determinant of the triangle's Jacobian.
double area_ratio(const Mesh &mesh, const std::vector<PlanePoint> &placed, size_t t);
