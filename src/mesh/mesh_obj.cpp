// mesh_obj: the OBJ text and its file.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/mesh_obj.h"

#include <stdio.h>  // snprintf

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Vertices, then faces.
std::string mesh_obj_text(const Mesh &mesh)
{
    std::string text;
    // Room to spare: a %.17g number takes at most 24 characters, so a vertex line needs no more
    // than 54.
    char line[128];
    // Mesh order matters here, since the face lines name vertices by their position.
    for (const PlanePoint &v : mesh.vertices) {
        snprintf(line, sizeof line, "v %.17g %.17g 0\n", v.x(), v.y());
        text += line;
    }
    for (const std::array<int, 3> &t : mesh.triangles) {
        // Mesh indices count from 0, so triangle {0, 1, 2} becomes "f 1 2 3".
        snprintf(line, sizeof line, "f %d %d %d\n", t[0] + 1, t[1] + 1, t[2] + 1);
        text += line;
    }
    // An empty mesh gives an empty string.
    return text;
}

// Through the comparison's pending files.
bool write_mesh_obj(const std::string &dir, const std::string &name, const Mesh &mesh,
                    std::vector<PendingFile> *pending, std::string *error)
{
    return write_pending_text(dir, name, mesh_obj_text(mesh), pending, error);
}
