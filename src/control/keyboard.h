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
// One update's worth of the keyboard: takes the presses latched since the
// update before (i_take_key_presses), so that every key read in this update,
// here and after it, sees a tap as held; then zooms and moves the view,
// rotates the selected bone, flips the F1..F4 toggles once per press and
// selects a bone with 1..4. Changes the view, the display flags, the
// selection and, through rotate_bone, the figure.

int key_pressed_once(int scancode);
// True in the first update a key is seen held; false again until it has been
// seen released, or until an update takes a new press of it (one whose
// release came and went between two updates). Keeps its memory in key_latch.

#endif
