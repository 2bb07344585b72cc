// i_video: the retrace wait and the copy of a frame to the screen.
//
// Under X the library keeps its own 8-bit copy of the screen (the memory
// behind `screen`), and every blit to the screen converts its rectangle to
// the display's depth and sends it to the X server. Converting and sending
// the whole screen at every frame is most of what the demo would cost, while
// from one frame to the next only a few lines of it change. So the copy here
// compares the frame with that 8-bit copy row by row and blits only the
// rectangles that differ; afterwards the screen holds exactly the frame, as
// a whole-screen blit would leave it.
#ifndef I_VIDEO_H
#define I_VIDEO_H

#include <allegro.h>  // BITMAP

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    I_MAX_RECTS = 16,  // rectangles sent per frame at most, per area looked at
    I_MAX_AREAS = 12,  // areas a frame's changes may be looked for in
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A rectangle of the screen in pixels; w and h are at least 1.
struct ScreenRect {
    int x, y, w, h;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int i_find_changed_rects(BITMAP *frame, BITMAP *shown, ScreenRect *rects);
// Compares two linear 8-bit bitmaps of the same size row by row and fills
// rects (room for I_MAX_RECTS) with rectangles that together cover every
// pixel where they differ, sorted top to bottom and not sharing a row.
// Returns their number, 0 when the bitmaps are alike. Consecutive changed
// rows form one rectangle as wide as their changes; when there are more such
// runs than I_MAX_RECTS, the neighbours whose joining adds the fewest pixels
// are joined, over the unchanged rows between them.

int i_find_changed_rects_in(BITMAP *frame, BITMAP *shown, const ScreenRect *area, ScreenRect *rects);
// i_find_changed_rects over one area of the bitmaps alone (inside them, w
// and h at least 0): its rectangles lie within it.

void i_wait_retrace(void);
// Waits for the next vertical retrace the way the library's vsync does under
// X (the X server first catches up with what was sent, then the wait lasts
// until retrace_count moves), but sleeps until the demo's own timer reports
// a tick instead of waking every millisecond. Before that timer has ticked
// (or without it, as in the unit tests) it is the library's vsync.

void i_note_tick(void);
// Wakes i_wait_retrace. Called by the demo's 70 Hz timer handler, on the
// library's timer thread, after the library has moved retrace_count.

void i_show_frame(BITMAP *frame);
// Finds where frame differs from the screen, waits for the retrace (as
// i_wait_retrace, but without the server's catching up when the last frame
// sent nothing) and then blits those rectangles to the screen and sends them
// to the X server at once, so the window goes from the old frame to the new
// one in one go. Last, it hands the X events that have come in to the
// library, so that the updates of the next pass see the keys as they are.
// frame is a memory bitmap of the screen's size. Where the screen is not a
// linear 8-bit bitmap of that size it blits the whole frame.

void i_show_frame_in_areas(BITMAP *frame, const ScreenRect *areas, int count);
// i_show_frame with the changes looked for in the given areas alone (up to
// I_MAX_AREAS, apart from each other), up to I_MAX_RECTS rectangles each:
// the caller vouches that the frame equals the screen everywhere else. A
// frame that changes only in separate places (the live viewer's panes) is
// then neither compared nor sent in between. i_show_frame is
// i_show_frame_in_areas with the whole frame as the one area.

#endif
