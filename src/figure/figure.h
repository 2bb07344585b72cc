// figure: a chain of bones with a skin around it, as a value that the
// model's own functions place and turn: the demo's figure, made from its
// tables, or any other, read from a file (figure_file).
//
//   joints  J0 ------ J1 ------ J2 ... JN     bone i runs from Ji to Ji+1
//   skin    the outline's points in ring order, each bound to one bone by
//           t (its place along the bone, 0 at Ji, 1 at Ji+1) and offset
//           (its signed distance along the bone's normal (dy, -dx) / length)
//
// A figure's Bone and SkinPoint records are the demo's, linked as init_bones
// and init_skin link the tables: links along the chain, each bone's list of
// its own skin points, and the outline ring, which runs through the skin
// vector in order, from skin[0] back to it.
#ifndef FIGURE_H
#define FIGURE_H

#include <array>    // std::array
#include <string>   // std::string
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "model/bones.h"  // Bone
#include "model/skin.h"   // SkinPoint

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    FIGURE_MIN_BONES = 2,
    FIGURE_MAX_BONES = 64,
    FIGURE_MIN_POINTS = 3,
    FIGURE_MAX_POINTS = 4096,
};

// A bone's blend shares where the file gives none: inner joints as the
// demo's first and last inner joints have them, free ends as its tips.
static const float DEFAULT_BLEND = 0.35f;
static const float FREE_END_BLEND = 0.01f;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A joint of the chain, in model units, y down.
struct ChainJoint {
    double x, y;
};

// A point's place on the chain, the demo's binding of a skin point.
struct ChainBinding {
    int bone;       // index in the chain, from 0
    double t;       // along the bone: 0 at its start joint, 1 at its end
    double offset;  // along the bone's normal (dy, -dx) / length
};

// One bone's blend shares at its start and end joints (see Bone).
struct BlendShares {
    float start, end;
};

// What a figure file holds: everything build_figure needs.
struct FigureData {
    std::string name;
    std::vector<ChainJoint> joints;     // N + 1 for N bones
    std::vector<BlendShares> blend;     // N
    int limit;                          // the joint limit, as joint_limit
    std::vector<ChainBinding> outline;  // in ring order
    // A mesh of the figure's own (format 2), in place of the one build_mesh
    // makes: its first outline.size() vertices are the outline's points in
    // ring order. Empty: the figure has none.
    std::vector<ChainJoint> mesh_vertices;
    std::vector<std::array<int, 3>> mesh_triangles;  // each of positive area, y down
    std::vector<std::vector<std::pair<int, double>>>
        weights;                            // per mesh vertex: (bone from 0, weight); empty: none
    std::vector<std::array<double, 2>> uv;  // per mesh vertex, 0 to 1 of the texture, v down
    std::string texture;                    // the sprite's PNG, relative to the figure file
};

// A figure ready to be placed and turned. Its records point into its own
// vectors, so it moves but is never copied.
struct Figure {
    std::string name;
    int limit;
    std::vector<Bone> bones;      // the chain, in order
    std::vector<SkinPoint> skin;  // in ring order
    // The figure's own mesh, weights and places on its sprite, as FigureData
    // has them (format 2); empty where it has none. The sprite itself is
    // loaded by the programs that draw it, from texture_path.
    std::vector<ChainJoint> mesh_vertices;
    std::vector<std::array<int, 3>> mesh_triangles;
    std::vector<std::vector<std::pair<int, double>>> weights;
    std::vector<std::array<double, 2>> uv;

    Figure() = default;
    Figure(Figure &&) = default;
    Figure &operator=(Figure &&) = default;
    Figure(const Figure &) = delete;
    Figure &operator=(const Figure &) = delete;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

ChainBinding bind_to_chain(const std::vector<ChainJoint> &joints, double x, double y);
// The point (x, y) bound to the bone whose segment is nearest to it, ties
// going to the lower index: t its projection along that bone (below 0 or
// above 1 past the bone's ends), offset its signed distance along the bone's
// normal. Every bone must have a length.

Figure build_figure(const FigureData &data);
// The figure those data describe: bones from the joints (vectors in float from the
// joints' differences), blend shares and limit as given, links, joint angles
// and inverse lengths as init_bones makes them, each bone's skin list and the
// ring as described above, and every point placed by place_skin_point; the
// data's own mesh, weights and uv carried as they are.

FigureData demo_figure_data(void);
// The demo's figure as figure data, read from bone_table and skin_table: the
// outline in the order init_skin rings it, from outline_head. Runs
// init_bones and init_skin to learn that order, which leaves the tables in
// their start pose and bone 0 selected.

void select_figure(Figure *figure);
// Makes the figure the one the model's functions act on through their
// globals: first_bone and outline_head point into it, joint_limit is its
// limit, its first bone is selected (selected_bone, selected_index) and
// joint_side is 1, as at the demo's start.

int bone_index(const Figure &figure, const Bone *bone);
// The place of one of the figure's bones in its chain.

#endif
