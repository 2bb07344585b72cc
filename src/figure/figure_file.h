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
// Model units, y down. Every coordinate, of a joint or an [x, y] point, lies
// within +-FIGURE_MAX_COORDINATE. Bone i runs from joint i to joint i + 1 and
// is at least FIGURE_MIN_BONE_LENGTH long. blend gives each bone's shares at
// its start and end joints, each in (0, 1]; left out, every share is
// DEFAULT_BLEND and FREE_END_BLEND at the chain's two free ends. limit is the
// joint limit in whole degrees, 0 to 179 (JOINT_LIMIT when left out). outline
// is the skin, 3 to 4,096 points in ring order: [x, y] binds the point where
// the demo's rule puts it back (bind_where_placed: the nearest bone, t and
// offset corrected), so that the bind pose's outline is the drawing; a point
// the rule cannot put back, in the fold of a sharp bend, is an error naming
// the joint. {"bone", "t", "offset"} gives the binding
// itself, bone counted from 0 like the joints, t and offset such that the
// point's place along the bone and its place beside it lie within the same
// range. A last point at the very place of the first (as a drawing closed by
// repeating its first point) is dropped. The outline must not meet itself in
// the bind pose, the figure as the demo's rule places it, and some bone must
// run inside it there. Every other field is an error. A file holds at most
// FIGURE_MAX_BYTES, text with no NUL byte, its arrays and objects at most
// FIGURE_MAX_DEPTH inside one another.
//
// A problem is one line: "FILE:LINE:COL: problem" for the JSON's syntax and
// the text, "FILE: /json/pointer: problem" for its meaning, "FILE: problem"
// for the file as a whole. Messages count bones from 1, as everything else a
// person reads does; pointers are JSON's, counting array entries from 0. A
// value the line repeats (a key, a token) is cut to FIGURE_SHOWN_CHARS
// characters, its control characters escaped (shown_text).
#ifndef FIGURE_FILE_H
#define FIGURE_FILE_H

#include <string>  // std::string

#include "figure/figure.h"  // FigureData

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

extern const char FIGURE_FORMAT[];    // "velloran-figure 1"
extern const char FIGURE_FORMAT_2[];  // "velloran-figure 2": format 1 and a mesh, weights and a sprite

enum {
    FIGURE_MAX_LIMIT = 179,            // a limit of 180 would refuse every closing step of a straight joint
    FIGURE_MAX_MESH_VERTICES = 65536,  // of a mesh of the figure's own (format 2)
    FIGURE_MAX_DEPTH = 64,             // arrays and objects one inside another; a figure needs 3
    FIGURE_SHOWN_CHARS = 40,           // of a value an error line repeats
};

static const size_t FIGURE_MAX_BYTES = 16u << 20;   // 16 MiB; the 1,038-point eel takes 23 KB
static const double FIGURE_MAX_COORDINATE = 1e6;    // model units, either way from 0
static const double FIGURE_MIN_BONE_LENGTH = 1e-6;  // model units, as the model's float vector has it

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool parse_figure(const std::string &text, const std::string &file, FigureData *data, std::string *problem);
// Reads the text of a figure file named file into data, checking the text,
// every field and, last, that the outline does not meet itself in the bind
// pose and has a bone inside. On a problem sets it (one line, as above),
// leaves data unspecified and returns false.

std::string figure_size_problem(const std::string &file);
// The one line for a file named file larger than FIGURE_MAX_BYTES: "FILE:
// larger than a figure file may be, ..."; for a reader that knows a file's
// size before it reads it (the web page).

bool load_figure(const std::string &file, FigureData *data, std::string *problem);
// parse_figure of the file's contents; a file that cannot be read is the
// problem "FILE: cannot read: REASON".

std::string texture_path(const FigureData &data, const std::string &file);
// Where the data's texture is for a figure read from file: relative to the
// file's folder. Empty where there is none.

std::string figure_warning(const FigureData &data, const std::string &file);
// "FILE: warning: bone K (counted from 1) sticks out of the skin in the bind
// pose" (or "bones K and L stick out"), for every bone part of which lies
// outside the outline there, but for a free end of the chain reaching past a
// tip of the skin; empty when none does. data as parse_figure accepts it.

std::string shown_text(const std::string &text, size_t most = FIGURE_SHOWN_CHARS);
// The text as a one-line message may repeat it: control characters (C0,
// DEL, C1) as JSON escapes (\n, \u001b), bytes that are not UTF-8 as \xNN, and
// cut after most characters (code points) with "…" after it.

std::string figure_text(const FigureData &data);
// The data as a figure file: every field, each joint and outline point on
// a line of its own, the outline as {"bone", "t", "offset"} points, each
// number written as the shortest decimal that reads back to the same float
// (joints to the same double). parse_figure of it gives a data that
// build_figure makes into the same figure, bit for bit. A data with a mesh
// of its own is written as format 2, with its mesh, and its weights, uv and
// texture where it has them.

#endif
