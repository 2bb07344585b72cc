// keyboard: what the held keys do in one update.
#ifndef KEYBOARD_H
#define KEYBOARD_H

#include "platform/i_system.h"  // I_SCANCODE_COUNT

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Set-1 scancodes of the keys the demo reads.
enum {
    SCAN_ESC = 0x01,
    SCAN_1 = 0x02,          // 1..4 follow on 0x03..0x05
    SCAN_CTRL = 0x1D,
    SCAN_LSHIFT = 0x2A,
    SCAN_RSHIFT = 0x36,
    SCAN_F1 = 0x3B,
    SCAN_F2 = 0x3C,
    SCAN_F3 = 0x3D,
    SCAN_F4 = 0x3E,
    SCAN_UP = 0x48,
    SCAN_PGUP = 0x49,
    SCAN_MINUS_PAD = 0x4A,
    SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D,
    SCAN_PLUS_PAD = 0x4E,
    SCAN_DOWN = 0x50,
    SCAN_PGDN = 0x51,
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern int key_latch[I_SCANCODE_COUNT];  // 1 while the current press of a toggle key has been acted on
extern int auto_control;                 // nonzero: the bones move by themselves each update

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void handle_input(void);
// One update's worth of the keyboard: zoom and move the view, rotate the
// selected bone, flip the F1..F4 toggles once per press, select a bone with
// 1..4. Changes the view, the display flags, the selection and, through
// rotate_bone, the figure.

int key_pressed_once(int scancode);
// True in the first update a key is seen held; false again until it has been
// seen released. Keeps its memory in key_latch.

#endif
