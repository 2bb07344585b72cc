// skin_draw: one walk of the outline ring per frame.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/skin_draw.h"

#include "draw/view.h"   // draw_model_line, colours
#include "model/skin.h"  // outline_head, SkinPoint

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int show_ribs = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Draws the ribs and the closed outline.
void draw_skin(void)
{
    const SkinPoint *previous = outline_head;
    const SkinPoint *current = outline_head->outline_next;
    do {
        double skin_x = (double)current->base_x + current->off_x;
        double skin_y = (double)current->base_y + current->off_y;
        if (show_ribs)
            draw_model_line(current->base_x, current->base_y, skin_x, skin_y, COLOUR_BLUE);
        // Drawn after the rib, so the rib's outer pixel takes the outline's colour.
        draw_model_line(skin_x, skin_y, (double)previous->base_x + previous->off_x,
                        (double)previous->base_y + previous->off_y, COLOUR_MAGENTA);
        previous = current;
        current = current->outline_next;
    } while (current != outline_head->outline_next);
}
