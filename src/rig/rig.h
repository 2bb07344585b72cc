// rig: a skeleton with skinned meshes as the animators' editors write them,
// read from a Godot 4 scene (.tscn), a DragonBones 5 file or a Spine 4 (or
// 3.8) file into one record, in the editor's own units and bind pose, y down.
// The limb (limb.h) turns one mesh of it into a figure; velloran-import
// (src/import) is the program that does so.
//
//   bones   the whole skeleton, each with its parent, its bind place in the
//           rig's space and where it ends (origin + length along its axis)
//   meshes  each with its vertices at their bind places, its triangles, its
//           texture coordinates, its weights on the rig's bones and its
//           sprite, the image those coordinates point into
#ifndef RIG_H
#define RIG_H

#include <array>    // std::array
#include <string>   // std::string
#include <utility>  // std::pair
#include <vector>   // std::vector

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// An affine map of the plane: (x, y) -> (a x + c y + tx, b x + d y + ty), the
// columns (a, b) and (c, d) the images of the x and y axes, as Godot's
// Transform2D, DragonBones' matrices and Spine's world transforms hold it.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct RigPoint {
    double x, y;
};

// One bone of the skeleton, in bind pose.
struct RigBone {
    std::string name;      // as the editor names it
    int parent = -1;       // index in Rig::bones, -1 for a root
    Affine world;          // its bind place in the rig's space
    RigPoint start{0, 0};  // its origin
    RigPoint end{0, 0};    // where it ends: start + length along its axis
    bool has_length = false;
    std::string unsupported;  // a feature the importer does not take, or empty
};

// One weight of a vertex.
struct RigWeight {
    int bone;  // index in Rig::bones
    double weight;
};

// One skinned mesh, at its bind places in the rig's space.
struct RigMesh {
    std::string name;
    std::vector<RigPoint> vertices;
    std::vector<std::array<int, 3>> triangles;
    std::vector<RigPoint> uv;  // per vertex, 0 to 1 of the whole sprite image, v down; empty: none
    std::vector<std::vector<RigWeight>> weights;  // per vertex
    std::string texture;                          // the sprite image's path, or empty
    std::string sprite_problem;                   // why there is no sprite, or empty
};

struct Rig {
    std::string file;
    std::vector<RigBone> bones;
    std::vector<RigMesh> meshes;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool read_rig(const std::string &file, Rig *rig, std::string *problem);
// Reads a Godot scene (by its .tscn name), or a DragonBones or Spine JSON
// file (told apart by their top-level fields) into rig. On a problem sets
// it to one line naming the file and the place and returns false.

bool read_godot_scene(const std::string &text, const std::string &file, Rig *rig, std::string *problem);
bool read_dragonbones(const std::string &text, const std::string &file, Rig *rig, std::string *problem);
bool read_spine(const std::string &text, const std::string &file, Rig *rig, std::string *problem);
// The three readers behind read_rig, each of a file's whole text; file names
// it in problems and is where its sprite is looked for.

Affine compose(const Affine &outer, const Affine &inner);
// outer after inner.

Affine inverse(const Affine &m);
// The inverse map; m must not be singular.

RigPoint apply(const Affine &m, RigPoint p);
// m applied to p.

std::string folder_of(const std::string &file);
// The folder part of a path, with its final '/', or "" for a bare name.

#endif
