// mesh_obj: the mesh as a Wavefront OBJ file, which any mesh tool opens.
//
//   v x y 0      one line per vertex, in mesh order (the outline's first)
//   f a b c      one line per triangle, 1-based, counter-clockwise in x/y
//
// Coordinates are written with 17 significant digits, so that reading the
// file back gives the very doubles of the mesh, and the measures can be
// checked against it.
#ifndef MESH_OBJ_H
#define MESH_OBJ_H

#include <string>  // std::string
#include <vector>  // std::vector

#include "files/output.h"  // PendingFile
#include "mesh/mesh.h"     // Mesh

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::string mesh_obj_text(const Mesh &mesh);
// The file's text: the vertex lines, then the face lines.

bool write_mesh_obj(const std::string &dir, const std::string &name, const Mesh &mesh,
                    std::vector<PendingFile> *pending, std::string *error);
// write_pending_text of mesh_obj_text(mesh) to dir/name: written whole
// under a temporary name, renamed by commit_pending or removed with the
// rest. On failure sets error (one line) and returns false.

#endif
