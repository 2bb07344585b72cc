// triangulate: a face of a rig's mesh, a simple polygon given as indices of
// its vertices, cut into triangles by ear clipping (Eberly, "Triangulation
// by ear clipping", 2002): the editors write faces of a handful of vertices
// each, which need no new vertices and no Delaunay quality, only the cut.
#ifndef TRIANGULATE_H
#define TRIANGULATE_H

#include <array>   // std::array
#include <vector>  // std::vector

#include "rig/rig.h"  // RigPoint

bool triangulate_face(const std::vector<RigPoint> &points, const std::vector<int> &face,
                      std::vector<std::array<int, 3>> *triangles);
// Appends the face's triangles to triangles, each wound the way the face
// is. A triangle is a face as it is. False when the face has fewer than
// three vertices, or no ear can be cut, or what is left is flat. A face that
// meets itself is not looked for: the editors draw none.

#endif
