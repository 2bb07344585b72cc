// i_frame: where a frame was drawn, and where it differs from what is shown.
//
// A frame changes, from one to the next, only where it or the one before was
// drawn: the rest of it is the background in both. So the drawing notes, for
// each row, the blocks of 16 columns it touched (DrawnRows), and the frame
// is cleared only where the last one was drawn and compared with the screen
// only where either was. A row's span from its leftmost to its rightmost
// drawn pixel would take in the empty middle of a bent figure, or the room
// between two panes; the blocks keep to the lines. The comparison itself
// goes row by row and gathers the changed columns into rectangles that
// follow them closely (each one sent costs a request, each pixel in it a
// conversion and four bytes to the X server), the same rectangles whether
// it looks at the whole frame or only at the blocks, as long as the two
// bitmaps agree outside them. No X here: the web page finds its changed
// areas with the same code.
#ifndef I_FRAME_H
#define I_FRAME_H

#include <stdint.h>   // uint64_t, a row's blocks
#include <allegro.h>  // BITMAP

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    I_MAX_RECTS = 64,                 // rectangles sent per frame at most, per area looked at
    I_REQUEST_PIXELS = 256,           // unchanged pixels a rectangle may take in rather than be sent apart
    I_ROW_GAP = 32,                   // unchanged columns that part two runs of changes in a row
    I_MAX_AREAS = 12,                 // areas a frame's changes may be looked for in
    I_MAX_ROWS = 4096,                // rows a DrawnRows keeps blocks for; a taller frame counts as drawn whole
    I_BLOCK_SHIFT = 4,                // a block is 16 columns: column x lies in block x >> I_BLOCK_SHIFT
    I_ROW_WORDS = 4,                  // words of 64 blocks a row keeps
    I_ROW_BLOCKS = I_ROW_WORDS * 64,  // 4096 columns; the last block runs on to the row's end
    I_BLOCK_GAP = 8,  // blocks between two drawn ones of a row under which they are compared as one
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A rectangle of the screen in pixels; w and h are at least 1.
struct ScreenRect {
    int x, y, w, h;
};

// The pixels a frame's drawing touched, as the blocks of columns of each
// row that hold any of them. Only rows top..bottom - 1 are looked at; a row
// among them with no bit set holds nothing. A record of zeroes holds
// nothing.
struct DrawnRows {
    int whole;  // nonzero: every pixel of the frame counts as drawn
    int top, bottom;
    uint64_t blocks[I_MAX_ROWS][I_ROW_WORDS];  // bit b of word w: block 64 w + b
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int i_find_changed_rects(BITMAP *frame, BITMAP *shown, ScreenRect *rects);
// Compares two linear 8-bit bitmaps of the same size row by row and fills
// rects (room for I_MAX_RECTS) with rectangles that together cover every
// pixel where they differ, in the order they were begun, top to bottom.
// Returns their number, 0 when the bitmaps are alike. Each row's changes are
// taken as runs of changed columns, parted where I_ROW_GAP or more columns
// between them agree; a run joins the rectangle that reaches the row above
// it or its own row and grows least for it, if that takes in at most
// I_REQUEST_PIXELS unchanged pixels, and begins a rectangle otherwise (so a
// slanted line becomes a stair of short bands, not one box). When there are
// more than I_MAX_RECTS, the two neighbours in that order whose joining adds
// the fewest pixels are joined; rectangles so joined may overlap others.

int i_find_changed_rects_in_rows(BITMAP *frame, BITMAP *shown, const DrawnRows *before, const DrawnRows *now,
                                 const ScreenRect *area, ScreenRect *rects);
// i_find_changed_rects within one area of the bitmaps (inside them, w and h
// at least 0), looking in each row only at the columns of the area that
// either record holds there, and those between two of its blocks fewer
// than I_BLOCK_GAP blocks apart (all of the area's row where either is
// whole).
// Where the bitmaps agree outside those pixels, the rectangles are exactly
// i_find_changed_rects's over the area (over the whole frame when the area
// is the whole frame).

void i_forget_drawn(DrawnRows *rows);
// Empties the record: nothing drawn.

void i_note_drawn_whole(DrawnRows *rows);
// Every pixel counts as drawn: the first frame over a screen of unknown
// content is cleared and compared whole.

void i_note_drawn_rows(DrawnRows *rows, int y, int left, int right);
// i_note_drawn for a row outside top..bottom - 1, a span left of column 0,
// one that runs from one word of blocks into the next or one past the
// row's last block: takes the row in first.

// Adds columns left..right of row y (at least 0; right may lie past the
// frame, which clips it where the record is used): the blocks they lie in.
// A row at or past I_MAX_ROWS makes the record whole; a negative row or an
// empty span adds nothing. Inline: the line drawing calls it for every row
// it draws on.
static inline void i_note_drawn(DrawnRows *rows, int y, int left, int right)
{
    if ((unsigned)(y - rows->top) < (unsigned)(rows->bottom - rows->top) && left >= 0 && left <= right) {
        int first = left >> I_BLOCK_SHIFT, last = right >> I_BLOCK_SHIFT;
        if ((first >> 6) == (last >> 6) && last < I_ROW_BLOCKS) {
            rows->blocks[y][first >> 6] |= (~(uint64_t)0 >> (63 - (last - first))) << (first & 63);
            return;
        }
    }
    i_note_drawn_rows(rows, y, left, right);
}

int i_drawn_at(const DrawnRows *rows, int x, int y);
// Nonzero when the record holds pixel (x, y): the record is whole, or the
// block of row y that column x lies in was noted.

void i_clear_drawn(BITMAP *frame, const DrawnRows *rows, int colour);
// Sets to colour every pixel of the linear 8-bit frame that rows holds, and
// those between two blocks of a row fewer than I_BLOCK_GAP blocks apart
// (the background already, where the frame was drawn as rows notes it).

#endif
