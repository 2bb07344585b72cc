// keyboard: what the held keys do in one update.
#ifndef KEYBOARD_H
#define KEYBOARD_H

#include "platform/i_system.h"  // I_SCANCODE_COUNT, SCAN_*

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern int key_latch[I_SCANCODE_COUNT];  // 1 while the current press of a toggle key has been acted on
extern int auto_control;                 // nonzero: the bones move by themselves each update

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void init_display_flags(void);
// The switches F2 to F4 flip, as a run begins: show_bones and show_ribs on,
// auto_control off.

void handle_input(void);
// One update's worth of the keyboard: zoom and move the view, rotate the
// selected bone, flip the F1..F4 toggles once per press, select a bone with
// 1..4. Changes the view, the display flags, the selection and, through
// rotate_bone, the figure.

int key_pressed_once(int scancode);
// True in the first update a key is seen held; false again until it has been
// seen released. Keeps its memory in key_latch.

#endif
