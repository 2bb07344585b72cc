// viewer: the live viewer's window, its updates and its frame. main starts
// it; the unit tests and the frame-cost bench run its start, updates and
// drawing on a memory bitmap.
//
//   +------------------------------------------------------------+
//   | bone 1  joint 1  angle 149.0  bend from start +0.0  auto off |  status line
//   +------------------------------+-----------------------------+
//   | demo                         | lbs                         |
//   | crossings 0   area 1.000     | crossings 0   area 1.000    |  one pane per
//   |            figure            |            figure           |  method, 2x2,
//   +------------------------------+-----------------------------+  all through
//   | dqs                          | cor                         |  one view
//   |            ...               |            ...              |
//   +------------------------------+-----------------------------+
//
// One figure, the demo's own, moved by the demo's own keyboard handling and
// automatic control; every frame places it once per method, and the marks,
// labels and drawing of each pane all read that one placement.
#ifndef VIEWER_H
#define VIEWER_H

#include <allegro.h>           // BITMAP, PALETTE

#include "compare/placement.h" // Placement, FigureView
#include "compare/skinning.h"  // METHOD_COUNT

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

#define LIVE_WINDOW_TITLE "Velloran Live"

enum {
    LIVE_STATUS_H = 12,   // the status line: one line of the 8x8 font and some room
    LIVE_STATUS_X = 4,    // where its text starts
    LIVE_STATUS_Y = 2,
    LIVE_COLUMNS = 2,     // panes side by side
    LIVE_ROWS = 2,
    LIVE_PANES = LIVE_COLUMNS * LIVE_ROWS,
};

static_assert((int)METHOD_COUNT <= (int)LIVE_PANES, "a pane for every method of the comparison");

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern Placement live_placements[METHOD_COUNT];  // this frame's, by Method
extern PALETTE live_palette;                     // the window's: the demo's colours and the crossing marks'

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void open_live_window(int width, int height);
// The platform's start (start_platform), then a window of that size titled
// LIVE_WINDOW_TITLE with live_palette, and back_buffer of its size. Without a
// display it ends the process as the demo does; a size the library refuses
// ends it with one line and the usage line on stderr and status 2.

void init_viewer(void);
// Builds the figure and the bind pose, sets the display flags as the demo's
// start-up does, fits the one view to a pane of back_buffer's layout, cuts
// back_buffer into the status line's and the panes' areas, and remembers all
// of it as the start for reset_viewer. Needs back_buffer.

void reset_viewer(void);
// The R key: the figure, the selection, the view, the display flags,
// automatic control and its speeds, and the joint limit as init_viewer left
// them.

int live_update(void);
// One update: the demo's handle_input, then L (joint_limit_on flips), R
// (reset_viewer) and P (a snapshot is due after this pass's frame), each
// once per press, then the automatic step while auto_control is set.
// Returns 0 when ESC is held after it, 1 otherwise.

void draw_live_frame(void);
// Into back_buffer, which the caller has cleared: places the figure once per
// method into live_placements, then draws the status line and every pane
// (draw_placement through the shared view), each pane framed in grey.

int run_live_pass(void);
// One pass of the viewer's loop, as run_pass is the demo's: clears
// back_buffer, runs one live_update for every tick retrace_count has moved
// past last_tick, draws the frame and brings the screen to it
// (i_show_frame), then writes the snapshot if P asked for one and prints its
// name on stdout (or why not on stderr). Returns 0, without drawing, as soon
// as an update sees ESC; 1 otherwise.

#endif
