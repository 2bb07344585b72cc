// i_video: the retrace wait and the copy of a frame to the screen.
//
// Under X the library keeps its own 8-bit copy of the screen (the memory
// behind `screen`), and every blit to the screen converts its rectangle to
// the display's depth and sends it to the X server. Converting and sending
// the whole screen at every frame is most of what the demo would cost, while
// from one frame to the next only a few lines of it change. So the copy here
// compares the frame with that 8-bit copy row by row, where this frame or
// the last was drawn (i_frame), and blits only the rectangles that differ;
// afterwards the screen holds exactly the frame, as a whole-screen blit
// would leave it. A frame is sent as soon as it is drawn and the wait comes
// after it: under X no beam is waited for, and a frame held back until the
// next tick would reach the window a whole tick late.
#ifndef I_VIDEO_H
#define I_VIDEO_H

#include <allegro.h>  // BITMAP

#include "platform/i_frame.h"  // ScreenRect, DrawnRows, the changed rectangles

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void i_wait_retrace(void);
// Waits for the next vertical retrace the way the library's vsync does under
// X (the X server first catches up with what was sent, then the wait lasts
// until retrace_count moves), but sleeps until the demo's own timer reports
// a tick instead of waking every millisecond. Before that timer has ticked
// (or without it, as in the unit tests) it is the library's vsync.

void i_note_tick(void);
// Wakes i_wait_retrace. Called by the demo's 70 Hz timer handler, on the
// library's timer thread, after the library has moved retrace_count.

void i_show_drawn_frame(BITMAP *frame, const DrawnRows *before, const DrawnRows *now, const ScreenRect *areas,
                        int area_count);
// Finds where frame differs from the screen within each of the areas (up
// to I_MAX_AREAS, apart from each other and together covering every pixel
// either frame drew; up to I_MAX_RECTS rectangles each), looking only where
// the frame shown last (before) or this one (now) was drawn (the caller
// vouches that the two are the background everywhere else; a whole record
// looks everywhere in the areas), then blits those rectangles to the screen and sends them to
// the X server at once, so the window goes from the old frame to the new
// one in one go. A frame that changes only in separate places (the live
// viewer's panes) is then neither compared nor sent in between. frame is a
// memory bitmap of the screen's size. Where the
// screen is not a linear 8-bit bitmap of that size it blits the whole frame.

void i_wait_next_frame(int updated_to);
// The end of a pass, after its frame was sent: waits as i_wait_retrace
// does until retrace_count differs from updated_to (the tick up to which
// updates have run; at once if it already does), letting the server catch
// up first only when something was sent since it last did and the library
// sends through shared memory (without it the frame went out as copies
// and nothing waits on the server). Then hands the X
// events that have come in to the library, so that the next pass's updates
// see the keys as they are rather than as the input thread last read them.

#endif
