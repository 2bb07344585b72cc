// figure_file: a figure as a JSON file, read and checked with nlohmann-json,
// and the demo's figure written as one.
//
//   {
//     "format": "velloran-figure 1",
//     "name": "arm",
//     "joints": [[0, 0], [3, 3], [7, 4]],          N + 1 points, 2 <= N <= 64
//     "blend": [[0.01, 0.35], [0.35, 0.01]],       optional, per bone
//     "limit": 55,                                 optional
//     "outline": [[0.2, -0.6], {"bone": 1, "t": 0.5, "offset": 0.7}, ...]
//   }
//
// Model units, y down. Bone i runs from joint i to joint i + 1 and has a
// length. blend gives each bone's shares at its start and end joints, each in
// (0, 1]; left out, every share is DEFAULT_BLEND and FREE_END_BLEND at the
// chain's two free ends. limit is the joint limit in whole degrees, 0 to 179
// (JOINT_LIMIT when left out). outline is the skin, 3 to 4,096 points in
// ring order: [x, y] binds the point to the nearest bone (bind_to_chain),
// {"bone", "t", "offset"} gives the binding itself, bone counted from 0 like
// the joints. The outline must not meet itself in the bind pose, the figure
// as the demo's rule places it. Every other field is an error.
//
// A problem is one line: "FILE:LINE:COL: problem" for the JSON's syntax,
// "FILE: /json/pointer: problem" for its meaning.
#ifndef FIGURE_FILE_H
#define FIGURE_FILE_H

#include <string>             // std::string

#include "figure/figure.h"    // FigureData

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

extern const char FIGURE_FORMAT[];    // "velloran-figure 1"
extern const char FIGURE_FORMAT_2[];  // "velloran-figure 2": format 1 and a mesh, weights and a sprite

enum {
    FIGURE_MAX_LIMIT = 179,             // a limit of 180 would refuse every closing step of a straight joint
    FIGURE_MAX_MESH_VERTICES = 65536,   // of a mesh of the figure's own (format 2)
};

// How far a mesh's outline vertex may lie from where the demo's rule places
// its outline point, as a share of the figure's size: a float's rounding.
static const double OWN_MESH_PLACE_SHARE = 1e-5;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool parse_figure(const std::string &text, const std::string &file, FigureData *data, std::string *problem);
// Reads the text of a figure file named file into data, checking every field
// and, last, that the outline does not meet itself in the bind pose. On a
// problem sets it (one line, as above), leaves data unspecified and returns
// false.

bool load_figure(const std::string &file, FigureData *data, std::string *problem);
// parse_figure of the file's contents; a file that cannot be read is the
// problem "FILE: cannot read: REASON".

std::string texture_path(const FigureData &data, const std::string &file);
// Where the data's texture is for a figure read from file: relative to the
// file's folder. Empty where there is none.

std::string figure_text(const FigureData &data);
// The data as a figure file: every field, each joint and outline point on
// a line of its own, the outline as {"bone", "t", "offset"} points, each
// number written as the shortest decimal that reads back to the same float
// (joints to the same double). parse_figure of it gives a data that
// build_figure makes into the same figure, bit for bit. A data with a mesh
// of its own is written as format 2, with its mesh, and its weights, uv and
// texture where it has them.

#endif
