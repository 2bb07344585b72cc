// status: the four lines of text in the top left corner of every frame.
#ifndef STATUS_H
#define STATUS_H

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    // Where the update count is drawn: right after its label, 8 pixels a
    // character, on the first line, at the top of the frame.
    STATUS_COUNT_X = 8 * 37,
    STATUS_COUNT_Y = 0,
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void draw_status(int updates);
// Draws into back_buffer the update count of this frame, the selected bone,
// the joint side and the angle at that joint: labels red, values magenta.
// While auto_control is set the bone and the angle are left out, since they
// change every update.

#endif
