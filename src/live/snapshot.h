// snapshot: the P key's picture of the window, a PNG in the current folder.
// The viewer (run_live_pass) calls it right after a frame has been shown.
//
// The file is written whole under a temporary name first (the comparison's
// write_pending_png), then linked to the first free name of the series, which
// never replaces a file that is there, and the temporary name removed. A
// failure leaves no file of this run behind.
#ifndef SNAPSHOT_H
#define SNAPSHOT_H

#include <allegro.h>  // BITMAP, RGB
#include <string>     // std::string

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SNAPSHOT_LAST = 999,  // velloran-live-001.png .. velloran-live-999.png
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::string snapshot_name(int number);
// "velloran-live-NNN.png", the number in three digits.

bool save_snapshot(const std::string &dir, BITMAP *frame, const RGB *palette, int *next, std::string *name,
                   std::string *error);
// Writes frame with palette as a PNG into dir under snapshot_name(n), n the
// first number from *next on whose name is free, and sets *name to that name
// and *next to n + 1. Returns false with error set (one line), and no file
// left, when the PNG cannot be written or every name from *next to
// SNAPSHOT_LAST is taken.

#endif
