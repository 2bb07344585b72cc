// live_state: the live viewer's figure and what it shows, apart from the
// window: the start that R puts back, the layout of the status line and the
// panes, the viewer's own keys and clicks, the status line's text and each
// frame's one placement per method. The native viewer (viewer.cpp) and the web page
// (src/web) both run on it; it calls no drawing or window function of the
// library.
#ifndef LIVE_STATE_H
#define LIVE_STATE_H

#include <stddef.h>  // size_t

#include <functional>  // std::function
#include <vector>      // std::vector

#include "skinning/placement.h"  // Placement
#include "figure/pose.h"         // Pose
#include "geometry/measures.h"   // Outline
#include "skinning/skinning.h"   // METHOD_COUNT, WeightKind
#include "figure/figure.h"       // Figure, FigureData

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    LIVE_STATUS_H = 12,  // the status line: one line of the 8x8 font and some room
    LIVE_STATUS_X = 4,   // where its text starts
    LIVE_STATUS_Y = 2,
    LIVE_STATUS_SIZE = 256,  // the longest line with every switch on, and room: it is clipped at the frame's edge
    LIVE_COLUMNS = 2,        // panes side by side
    LIVE_ROWS = 2,
    LIVE_PANES = LIVE_COLUMNS * LIVE_ROWS,
    COLOUR_PANE_FRAME = 8,  // grey, between the panes
    LIVE_BONE_KEYS = 9,     // keys 1 to 9 select bones 1 to 9
    LIVE_PICK_RADIUS = 8,   // pixels from a bone within which a click selects it
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern Placement live_placements[LIVE_PANES];  // this frame's, pane by pane (live_pane_method)
extern Figure live_figure;                     // the figure shown, made by init_live_state
extern WeightKind live_weight_kind;  // W: the kind of weights of the lbs, dqs and cor panes (and ddm's); zones at
                                     // start
extern int live_ddm_pane;            // D: ddm in the cor pane; 0 at start
extern int live_ideal_shown;         // I: the ideal's outline under every pane; 0 at start
extern Outline live_ideal;           // this frame's ideal outline while live_ideal_shown, and it could be placed

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void live_pane_rect(int pane, int width, int height, int *x, int *y, int *w, int *h);
// Where pane (0 .. LIVE_PANES - 1, row by row) lies in a frame of width x
// height, below the status line.

Method live_pane_method(int pane);
// The method a pane shows: demo, then lbs, dqs and cor with the weights of
// live_weight_kind (lbs-heat, dqs-heat and cor-heat for heat, and so on);
// with live_ddm_pane ddm with those (ddm, ddm-heat, ...) in cor's. The
// demo's pane keeps the demo's own placement, which takes the zones.

const char *live_kind_error(WeightKind kind);
// Why the bound figure's weights of that kind could not be solved (its
// panes take the zone weights then). Empty when they were, and for the
// kinds that are always made (zones, dist, file).

const BindPose &live_bind(void);
// live_figure's binding, made by init_live_state.

const char *live_ideal_error(void);
// Why the bound figure's ideal could not be placed (arap_error); empty when
// it can.

void init_live_state(const FigureData &data, int width, int height);
// Makes live_figure from the data and the model's figure (select_figure:
// bone 1 selected at its end joint, the demo's start selection); remembers
// the figure, the selection, the display flags and automatic control as
// they stand, with every bone's automatic speed 0, as the start for
// reset_viewer, binds the other methods to that pose (every kind of weights
// and the ideal, bind_skin), and fits the one view
// to a pane of a width x height frame so that every pose the keys reach
// from the start within the joint limit (visit_reachable_poses) lies in the
// pane's room, below its label, in the panes' starting methods (demo, lbs,
// dqs, cor); then reset_viewer.

void visit_reachable_poses(const std::function<void(const Pose &)> &visit);
// Calls visit with every pose the view makes room for, one at a time, from
// live_figure's start pose: the start itself; each inner joint turned alone
// from the start, the outer part swinging (the start's end joint, as a held
// turn key does), both ways, after each SWEEP_STEP until the joint limit
// refuses (the comparison's sweep poses, to its last); and every joint
// turned together, both ways, a step each from the root out, after each
// round until the limit refuses them all. Leaves the figure in its start
// pose with the start selection.

void reset_viewer(void);
// The R key: the figure, the selection, the view, the display flags, the
// fill, the panes' methods, the weights and the ideal shown, automatic control and its
// speeds, and the joint limit as init_live_state left them.

int live_update(void);
// One update: the demo's handle_input, which selects bones 1 to 4 with its
// keys (a key past the figure's last bone leaves the selection as it was),
// then keys 5 to 9 select bones 5 to 9 (while none of 1 to 4 is held, and
// only bones the figure has), Tab the next bone and Shift+Tab the previous
// one, wrapping, L (joint_limit_on flips), R (reset_viewer), P (a snapshot
// is due after this pass's frame), M (mesh_fill goes on to the next fill,
// after checker the sprite where fill_sprite is set, then back to none), W
// (live_weight_kind goes on to the next kind, zones, heat, bbw, dist, then
// file where the figure has weights of its own, weight_kind_available, and
// back to the zones), D (live_ddm_pane flips), H (weights_shown flips) and
// I (live_ideal_shown flips), each of Tab and the
// letters once per press, then the automatic step over the whole chain
// while auto_control is set. Returns 0 when ESC is held after it, 1
// otherwise.

int live_bone_at(int px, int py, int width, int height);
// The bone drawn nearest to pixel (px, py) of a width x height frame, within
// LIVE_PICK_RADIUS pixels, in whichever method's pane the pixel lies, through
// the one view; -1 for none. Reads this frame's placements.

void select_live_bone(int index);
// Makes bone index (from 0) of live_figure the selected one, as keys 1 to 9
// do; joint_side stays.

int take_snapshot_request(void);
// 1 once after an update in which P was pressed, then 0 again.

void place_live_frame(void);
// Places the figure as it stands once per pane, by live_pane_method, into
// live_placements, with as much of the mesh as the frame shows: none
// without a fill, its vertices alone under the weight fill (weights_shown),
// and its strains and measures too under a mesh fill (mesh_fill). While
// live_ideal_shown, live_ideal is the ideal's outline of the pose (arap's,
// place_ideal), solved again only when a bone has moved since it was last
// solved; empty where the ideal cannot be placed (live_kind_error).

void live_status_text(char line[LIVE_STATUS_SIZE]);
// The status line: the selection ("bone N of M"), the joint that the keys
// turn, counted as everywhere else ("turns at joint K", joint K lying
// between bones K and K + 1; "turns at no joint (chain end)" when F1 has
// put the pivot at an end of the chain), the angle there, how far that
// joint has turned since the start, automatic control,
// "limit off" while the joint limit is off, "fill distortion" or "fill
// checker" while one is shown, the kind of weights but the zones ("heat
// weights", "bbw weights", "dist weights" or "file weights", W; followed by
// "not solved" where live_kind_error says why) and "ddm" (D) while the
// panes show them, "weights" while the weights are (H), and "ideal" while
// its outline is (I; "ideal not solved" where it cannot be placed).

int live_frame_changed(char shown[LIVE_STATUS_SIZE]);
// Whether a frame drawn now would show anything new: the demo's own state
// (frame_state_changed, with no update count, which the viewer does not
// draw: the figure, the selection, the flags, the view), or a status line
// other than shown, which holds the rest (the joint limit, the bend from the
// start). Keeps both as they stand for the next call: the state in
// frame_state, the line in shown.

#endif
