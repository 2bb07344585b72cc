// skin_draw: the outline through all skin points, and the ribs.
#ifndef SKIN_DRAW_H
#define SKIN_DRAW_H

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern int show_ribs;  // nonzero: draw the axis-to-skin lines

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void draw_skin(void);
// Walks the outline ring once into back_buffer: for each member its rib
// (axis to skin, blue, when show_ribs is set), then the outline segment from
// it back to the member before it (magenta), so every member gets one rib
// and every link one segment.

#endif
