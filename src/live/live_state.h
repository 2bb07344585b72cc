// live_state: the live viewer's figure and what it shows, apart from the
// window: the start that R puts back, the layout of the status line and the
// panes, the viewer's own keys, the status line's text and each frame's one
// placement per method. The native viewer (viewer.cpp) and the web page
// (src/web) both run on it; it calls no drawing or window function of the
// library.
#ifndef LIVE_STATE_H
#define LIVE_STATE_H

#include <stddef.h>            // size_t

#include "compare/placement.h" // Placement
#include "compare/skinning.h"  // METHOD_COUNT
#include "figure/figure.h"     // Figure

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    LIVE_STATUS_H = 12,   // the status line: one line of the 8x8 font and some room
    LIVE_STATUS_X = 4,    // where its text starts
    LIVE_STATUS_Y = 2,
    LIVE_STATUS_SIZE = 160,
    LIVE_COLUMNS = 2,     // panes side by side
    LIVE_ROWS = 2,
    LIVE_PANES = LIVE_COLUMNS * LIVE_ROWS,
    COLOUR_PANE_FRAME = 8,  // grey, between the panes
};

static_assert((int)METHOD_COUNT <= (int)LIVE_PANES, "a pane for every method of the comparison");

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern Placement live_placements[METHOD_COUNT];  // this frame's, by Method
extern Figure live_figure;                       // the figure shown: the demo's, made by init_live_state

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void live_pane_rect(int pane, int width, int height, int *x, int *y, int *w, int *h);
// Where pane (0 .. LIVE_PANES - 1, method order, row by row) lies in a frame
// of width x height, below the status line.

void init_live_state(int width, int height);
// Makes live_figure from the demo's tables and the model's figure
// (select_figure), keeping the selection and joint_side; remembers the
// figure, the selection, the display flags, automatic control
// and its speeds as they stand (the demo's start state) as the start for
// reset_viewer, binds the other methods to that pose, and fits the one view
// to a pane of a width x height frame with room to bend; then reset_viewer.

void reset_viewer(void);
// The R key: the figure, the selection, the view, the display flags,
// automatic control and its speeds, and the joint limit as init_live_state
// left them.

int live_update(void);
// One update: the demo's handle_input, then L (joint_limit_on flips), R
// (reset_viewer) and P (a snapshot is due after this pass's frame), each
// once per press, then the automatic step while auto_control is set.
// Returns 0 when ESC is held after it, 1 otherwise.

int take_snapshot_request(void);
// 1 once after an update in which P was pressed, then 0 again.

void place_live_frame(void);
// Places the figure as it stands once per method into live_placements.

void live_status_text(char line[LIVE_STATUS_SIZE]);
// The status line: the selection, the angle at its joint, how far that joint
// has turned since the start, automatic control, and "limit off" while the
// joint limit is off.

#endif
