// Test support: the parts of a drawn cell, by colour.

#include "support/cell_contents.h"

#include <algorithm>

#include "skinning/placement.h"
#include "draw/view.h"

// The box is half-open, so a pixel at x = 5 moves x1 to 6. From the empty start values, that first
// pixel makes a box one pixel wide and high.
void FoundBox::take(int x, int y)
{
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + 1);
    y1 = std::max(y1, y + 1);
}

void FoundBox::take(const FoundBox &other)
{
    // An empty box still holds its start values, and taking x0 = 1 << 30 as a corner would stretch
    // this box far outside the bitmap.
    if (other.empty())
        return;
    take(other.x0, other.y0);
    // The far corner goes in as its last pixel, because take adds the 1 back.
    take(other.x1 - 1, other.y1 - 1);
}

CellContents cell_contents(BITMAP *bitmap, int x, int y, int w, int h)
{
    CellContents found;
    for (int row = 0; row < h; row++)
        for (int column = 0; column < w; column++) {
            int colour = getpixel(bitmap, x + column, y + row);
            if (colour == COLOUR_RED || colour == COLOUR_GREEN || colour == COLOUR_BLUE ||
                colour == COLOUR_MAGENTA)
                found.figure.take(column, row);
            else if (colour == COLOUR_CROSSING)
                found.marks.take(column, row);
            else if (colour == COLOUR_BLACK)
                found.label.take(column, row);
        }
    return found;
}

FoundBox cell_room(int w, int h)
{
    FoundBox room;
    room.x0 = CELL_MARGIN;
    room.y0 = CELL_LABEL_H + CELL_MARGIN;
    room.x1 = w - CELL_MARGIN;
    room.y1 = h - CELL_MARGIN;
    return room;
}
