// view: model units to pixels, the colours, and the drawing of the bones.
//
// A model point (mx, my) lands on the pixel
//   (trunc(view_x + view_scale * mx), trunc(view_y + view_scale * my)),
// with model y growing downward like screen y.
#ifndef VIEW_H
#define VIEW_H

#include <allegro.h>  // BITMAP

#include "platform/i_frame.h"  // DrawnRows

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Palette indices into the 16 desktop colours repeated over 256 entries.
enum {
    COLOUR_WHITE = 0,    // background; the hidden phase of the help prompt
    COLOUR_RED = 1,      // bones; status labels; help text
    COLOUR_GREEN = 2,    // the selected bone; key names on the help screen
    COLOUR_BLUE = 4,     // ribs
    COLOUR_MAGENTA = 5,  // skin outline; status values; help heading
    COLOUR_BLACK = 63,   // help title and prompt (63 mod 16 = 15, black)
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern BITMAP *back_buffer;  // the frame being drawn; made once by start-up
extern float view_scale;     // pixels per model unit
extern float view_x;         // screen x of the model origin
extern float view_y;         // screen y of the model origin
extern int show_bones;       // nonzero: draw the bone lines
// Where the drawing notes the pixels it touches, in the coordinates of the
// bitmap it draws into or, for a sub-bitmap, of its parent; null: nowhere.
extern DrawnRows *drawn_rows;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void init_view(void);
// Fits the figure to the mode in force: 19 model units across SCREEN_W, the
// origin 5/17 of the way across and down.

void draw_model_line(double x1, double y1, double x2, double y2, int colour);
// Draws the segment between two model points into back_buffer through the
// view: the pixels that the library's line() draws for the truncated pixel
// ends, found without walking the part off the bitmap. The library's own int
// arithmetic holds while the ends are less than 2^30 apart on each axis;
// further out (to 2^40) this keeps the same walk in wider arithmetic, where
// the library's would overflow. A segment reaching beyond 2^40 is first cut to
// 2^40 on either side of the bitmap along its own line, and one with an end
// that is not a finite number is left out. Nothing is ever drawn outside
// back_buffer's clipping rectangle. The pixels drawn are noted in
// drawn_rows.

void draw_pixel_line(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour);
// Draws the pixels of the library's line() from pixel (x1, y1) to (x2, y2)
// that lie in bitmap's clipping rectangle, as draw_model_line walks them,
// and notes them in drawn_rows.

void note_drawn_box(BITMAP *bitmap, int x, int y, int w, int h);
// Notes in drawn_rows (if set) the pixels x..x+w-1 by y..y+h-1 of bitmap
// that lie in its clipping rectangle: the box of a text or a mark drawn
// there by the library.

void draw_bones(void);
// One line per bone, start joint to end joint, in chain order: the selected
// bone green, the rest red.

#endif
