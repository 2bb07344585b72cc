// i_latch: the key presses that come and go between two updates.
//
// The demo reads the keyboard once per update, 70 times a second, as a DOS
// PC's key table read at each retrace: a key counts while it is down. A key
// pressed and let go within one update's 14 ms, a quick tap, would then
// never have been down for any update. So every press is also counted as it
// comes, from the keyboard's own events, and each update takes one counted
// press of every key: for that one update the key reads as down (and, to the
// once-per-press keys, as pressed anew), however short the press was. A key
// held for many updates reads as before: its press is taken by the first
// update after it, which sees the key down anyway, and the updates after see
// it down for as long as it is held.
//
// The events come on the library's input thread (or on the main thread,
// when the frame copy hands the X events to the library); the updates take
// the presses on the main thread. This file knows nothing of the library, so
// that the web page, whose keys come from the browser, latches them alike.
#ifndef I_LATCH_H
#define I_LATCH_H

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    I_LATCH_SLOTS = 128,  // keys latched: the library's key codes (below KEY_MAX, 127), or the page's keys
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void i_latch_key_event(int slot, int down);
// One event of the key in slot: a press (down nonzero) or a release. A press
// of a key that is up is counted for the updates; a press of a key already
// down (the key's repeat) and a release only keep track of whether it is
// down. Slots outside 0 .. I_LATCH_SLOTS - 1 are ignored. Calls must not
// overlap one another (the library makes them under its X lock), but may run
// on another thread than the updates, at any moment.

void i_take_key_presses(void);
// The start of an update: takes, for every slot, one press counted and not
// yet taken, if there is one. Further presses of the same key wait for the
// updates after, one each. What it took is read by i_press_taken until the
// next call.

int i_press_taken(int slot);
// 1 if the last i_take_key_presses took a press of the key in slot, else 0
// (also for slots out of range).

void i_drop_key_presses(void);
// Forgets every press counted and not yet taken, and what the last
// i_take_key_presses took: the keys pressed before the main loop (in the
// mode dialog and on the help screen) were theirs.

#endif
