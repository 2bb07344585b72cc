// i_exit: the edges of a run that a DOS PC never had: a signal from the
// terminal or from kill, an X display that goes away under the demo, and
// Xlib's own chatter on standard error.
//
// The library's handlers for SIGINT and SIGTERM shut it down from inside the
// signal, while the main loop may still be drawing, and Xlib's fatal-error
// path calls exit from the library's input thread, whose exit handler then
// waits for a lock that thread holds. This layer replaces both: a signal ends
// the demo by the same road as ESC and the close button, and a lost display
// ends the process at once, without the library.
#ifndef I_EXIT_H
#define I_EXIT_H

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <signal.h>  // sig_atomic_t

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The one line on standard error when the X connection is lost.
#define I_DISPLAY_LOST_TEXT "The connection to the display was lost"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// 0, or the number of the first ending signal received (SIGINT, SIGTERM or
// SIGHUP); never changes once set.
extern volatile sig_atomic_t i_exit_signal;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void i_watch_display(void);
// Installs Xlib's process-wide handlers: a lost connection to the display
// prints I_DISPLAY_LOST_TEXT on standard error and ends the process at once
// with status 1, without the library's exit handler (it would hang on the
// dead display); the "XFree86-DGA missing" notice that the library's driver
// list provokes on a display without DGA is dropped, and every other
// extension error still goes to Xlib's own handler. Call before allegro_init,
// so the library's first X call is already covered.

void i_catch_signals(void);
// Replaces the library's SIGINT and SIGTERM handlers, and the default one of
// SIGHUP, with the demo's own. From the first of them on, the demo ends the
// way the close button ends it: ESC reads as held (i_close_requested) and an
// ESC keypress is put into the key buffer again and again, so that whichever
// wait the demo is in (the mode dialog, the help screen) ends within a few
// hundredths of a second. Later signals change nothing. Call right after
// allegro_init, which installs the library's handlers.

void i_end_if_signalled(void);
// Ends the process with i_exit_status() if an ending signal has come, and
// prints nothing; returns otherwise. The library's exit handler restores the
// display on the way out. Start-up calls it before it reports a failure, so
// that a signal that closed the mode dialog is not taken for a cancel.

int i_exit_status(void);
// The status the demo ends with: 128 plus the signal's number once an ending
// signal has come (130, 143 or 129, as a shell reports a process the signal
// killed), 0 otherwise.

#endif
