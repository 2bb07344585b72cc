// viewer: the live viewer's window, its updates and its frame. main starts
// it; the unit tests and the frame-cost bench run its start, updates and
// drawing on a memory bitmap.
//
//   +------------------------------------------------------------+
//   | bone 1 of 4  turns at joint 1  angle 149.0  ...  auto off    |  status line
//   +------------------------------+-----------------------------+
//   | demo                         | lbs                         |
//   | crossings 0   area 1.000     | crossings 0   area 1.000    |  one pane per
//   |            figure            |            figure           |  method, 2x2,
//   +------------------------------+-----------------------------+  all through
//   | dqs                          | cor                         |  one view
//   |            ...               |            ...              |
//   +------------------------------+-----------------------------+
//
// One figure, the demo's own or one from a file, moved by the demo's own
// keyboard handling and automatic control, the viewer's bone keys and a
// click on a bone; every frame places it once per method, and the marks,
// labels and drawing of each pane all read that one placement.
#ifndef VIEWER_H
#define VIEWER_H

#include <allegro.h>  // BITMAP, PALETTE

#include <string>  // std::string

#include "live/live_state.h"   // the figure, the layout, the keys and the status text
#include "platform/i_frame.h"  // I_MAX_AREAS

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

#define LIVE_WINDOW_TITLE "Velloran Live"

// The line the window shows where the status line will be while the figure
// is bound, followed by the whole seconds it has taken ("... 12 s").
#define LIVE_BINDING_TEXT "binding the figure ..."

static_assert(1 + (int)LIVE_PANES <= (int)I_MAX_AREAS, "the screen copy looks at the status line and every pane");

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern PALETTE live_palette;  // the window's: the demo's colours and the crossing marks'

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void open_live_window(int width, int height);
// The platform's start (start_platform), then a window of that size titled
// LIVE_WINDOW_TITLE with live_palette, and back_buffer of its size. Without a
// display it ends the process as the demo does; a window the library cannot
// make (too large for the display's memory, or for the process's) ends it
// with one line on stderr and status 1: the options were fine.

void init_viewer(const FigureData &figure, const std::string &sprite_png = "");
// The demo's start state (init_start_state), then the viewer's start on the
// figure (init_live_state) for back_buffer's size, and back_buffer cut into
// the panes' areas. Needs back_buffer. With sprite_png, the figure's sprite
// (texture_path) is read for the sprite fill (fill_sprite), its colours put
// into live_palette and the screen's; one that cannot be read is said in one
// line on stderr, and the figure is shown without it. A kind of weights or
// the ideal that the binding could not solve (live_kind_error,
// live_ideal_error) is said in one line on stderr each, with the reason.
// With a window up (a graphics mode
// set), the binding runs on a thread of its own while the window shows
// LIVE_BINDING_TEXT and its seconds at the status line's place and keeps
// answering: ESC, the close button or an ending signal meanwhile ends the
// process at once (i_end_at_once), status 0 or 128 plus the signal's
// number; the keys pressed meanwhile are dropped. What the binding throws is
// thrown here.

BITMAP *live_pane_bitmap(int pane);
// The sub-bitmap of back_buffer that pane (0 .. LIVE_PANES - 1) is drawn
// into, made by init_viewer.

void draw_live_frame(void);
// Into back_buffer, which the caller has cleared: places the figure once per
// method into live_placements (place_live_frame), then draws the status
// line and every pane (draw_placement through the shared view, over the
// ideal's outline while live_ideal_shown), each pane framed in grey; notes
// where it draws in drawn_rows, the frames apart.

int run_live_pass(void);
// One pass of the viewer's loop, as run_pass is the demo's: selects the
// bone under the last left click since the pass before (live_bone_at), if
// any; runs one live_update for every tick retrace_count has moved past
// last_tick; then, if the frame would show anything new (the demo's
// frame_state_changed or the status line), clears back_buffer where the
// last frame drew, draws the frame and brings the screen to it at once,
// comparing only where it or the one before drew (the first frame whole);
// then writes the snapshot of the frame shown if P asked for one and prints
// its name on stdout (or why not on stderr); last, waits for the next tick
// and takes the keys. Returns 0, without drawing, as soon as an update sees
// ESC; 1 otherwise.

#endif
