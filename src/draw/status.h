// status: the four lines of text in the top left corner of every frame.
#ifndef STATUS_H
#define STATUS_H

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void draw_status(int updates);
// Draws into back_buffer the update count of this frame, the selected bone,
// the joint side and the angle at that joint: labels red, values magenta.
// While auto_control is set the bone and the angle are left out, since they
// change every update.

#endif
