// Test support: where the parts of one drawn cell or pane lie, read from its
// pixels by colour: the figure (bones, ribs, outline), the crossing marks and
// the label. The sheet's and the viewer's tests hold them against the room
// the cell leaves below its label.
#pragma once

#include <allegro.h>

// Pixels x0..x1 - 1 by y0..y1 - 1; empty (x0 >= x1) when nothing was found.
struct FoundBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    bool empty() const
    {
        return x0 >= x1;
    }
    void take(int x, int y);
    void take(const FoundBox &other);
};

struct CellContents {
    FoundBox figure;  // the bones' red and green, the ribs' blue, the outline's magenta
    FoundBox marks;   // the crossing marks' colour
    FoundBox label;   // the label's black
};

// What the w x h area at (x, y) of the bitmap holds, relative to that corner.
CellContents cell_contents(BITMAP *bitmap, int x, int y, int w, int h);

// The room a cell of w x h leaves its figure below the label and inside the
// margin (skinning/placement.h's constants), as the fitted view fills it.
FoundBox cell_room(int w, int h);
