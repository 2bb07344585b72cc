// frame_state: whether a frame has anything new to show, and where the last
// one was drawn.
//
// A frame is a function of the state it is drawn from: the figure (the
// chain and the outline ring the drawing walks), the selection, the display flags, automatic control, the
// view and the update count. A pass whose updates left all of that as it was
// when the last frame was drawn would draw the same pixels again, so it draws
// nothing: the state itself, copied at each drawn frame, is compared byte for
// byte, never the pixels. A frame that is drawn is cleared only where the
// last one was, and notes where it draws (drawn_rows), for the copy to the
// screen to compare only there.
#ifndef FRAME_STATE_H
#define FRAME_STATE_H

#include "platform/i_frame.h"  // DrawnRows

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void forget_shown_frame(void);
// Before a run's first frame: no state kept, and the last frame taken as
// drawn over the whole of back_buffer, so that the next frame is drawn,
// cleared and compared whole whatever the screen and back_buffer hold.

int frame_state_changed(int updates);
// Nonzero when a frame drawn now with this update count could differ from
// the last frame drawn: the figure, the selection, a display flag, automatic
// control, the view or the count is not as it was then, or no frame has
// been drawn since forget_shown_frame. Then also keeps the state as it
// stands for the next call.

void start_frame(void);
// Before a frame is drawn into back_buffer: clears it (to COLOUR_WHITE)
// where the last frame was drawn, and points drawn_rows at this frame's
// record, empty.

void finish_frame(void);
// After the frame is drawn: drawn_rows back to null, this frame now the one
// shown last.

const DrawnRows *rows_drawn_before(void);
// Where the frame before the one last drawn was drawn (after finish_frame:
// the pair for the copy to the screen with rows_drawn_last).

const DrawnRows *rows_drawn_last(void);
// Where the frame last drawn was drawn.

#endif
