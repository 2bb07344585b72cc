// i_exit: the edges of a run that a DOS PC never had: a signal from the
// terminal or from kill, an X display that does not answer or goes away
// under the program, its window destroyed by another client, and Xlib's own
// chatter on standard error. Every program that starts through the platform
// layer (main calls i_catch_signals first, then i_start_library) gets all of
// it.
//
// The library's handlers for SIGINT and SIGTERM shut it down from inside the
// signal, while the main loop may still be drawing, and Xlib's fatal-error
// paths call exit from whichever thread met the error, often the library's
// input thread, whose exit handler then waits for a lock that thread holds.
// This layer replaces both: the ending signals are blocked in every thread
// and taken by one thread of its own, which ends the program by the same road
// as ESC and the close button; a lost display or a destroyed window ends the
// process at once, without the library.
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

// The one line on standard error when another client destroys the window.
#define I_WINDOW_GONE_TEXT "The window was destroyed by another client"

// The line on standard error for any other X error, which the run survives:
// the error's text, the request's major and minor code, the resource.
#define I_X_ERROR_FORMAT "X error ignored: %s (request %d.%d, resource 0x%lx)"

enum {
    // How long the display may take to answer at start-up before the program
    // gives up on it as on a missing one.
    I_CONNECT_DEADLINE_S = 10,
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// 0, or the number of the first ending signal received (SIGINT, SIGTERM or
// SIGHUP) once the library is up; never changes once set.
extern volatile sig_atomic_t i_exit_signal;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void i_catch_signals(void);
// Call first thing in main, before any other thread exists. Blocks SIGINT,
// SIGTERM and SIGHUP in the calling thread, so that every thread started
// later (the library's own included) inherits the block and the library's
// handlers for them never run, and starts the one thread that takes them.
// Until i_library_up, the first of them ends the process at once with status
// 128 plus its number: there is nothing yet to restore. From then on it ends
// the program the way the close button does: ESC reads as held
// (i_close_requested) and an ESC keypress is put into the key buffer again
// and again, so that whichever wait the program is in (the mode dialog, the
// help screen) ends within a few hundredths of a second. Later signals change
// nothing. SIGPIPE is ignored from then on: a write to a closed pipe fails
// and the program goes on. A second call does nothing.

void i_library_up(void);
// Tells the signal thread that the library is up on a display: an ending
// signal from now on closes the program instead of ending it at once.
// i_start_library calls it.

void i_watch_display(void);
// Installs Xlib's process-wide handlers: a lost connection to the display
// prints I_DISPLAY_LOST_TEXT on standard error and ends the process at once
// with status 1, without the library's exit handler (it would hang on the
// dead display). A protocol error about a window or drawable of the
// program's own (BadWindow or BadDrawable naming one of its resources) means
// another client destroyed the window: I_WINDOW_GONE_TEXT, status 1, at once,
// the same way. Any other protocol error prints one I_X_ERROR_FORMAT line and
// the run goes on. The "XFree86-DGA missing" notice that the library's driver
// list provokes on a display without DGA is dropped, and every other
// extension error still goes to Xlib's own handler. Call before allegro_init,
// so the library's first X call is already covered.

void i_watch_window(void);
// Ends the process with I_WINDOW_GONE_TEXT and status 1 as soon as the
// library's connection reads that its window was destroyed, as the handlers
// of i_watch_display do: an idle window receives no request, so no error
// would ever tell. Call once the library is up; the library's own removal of
// its window as it shuts down does not count.

void i_end_if_signalled(void);
// Ends the process with i_exit_status() if an ending signal has come, and
// prints nothing; returns otherwise. The library's exit handler restores the
// display on the way out. Start-up calls it before it reports a failure, so
// that a signal that closed the mode dialog is not taken for a cancel.

void i_end_at_once(void);
// Ends the process now with i_exit_status(), from the main thread while a
// thread of the program's own may still be at work on the program's data
// (the viewer's binding): the library shut down first, so the window goes and
// the display is as it was, then standard output and error flushed, and no
// exit handler or destructor of the program's run, which would pull that
// data from under the other thread. For a program that writes no file of its
// own at that moment: nothing is left half-written.

int i_exit_status(void);
// The status the program ends with: 128 plus the signal's number once an
// ending signal has come (130, 143 or 129, as a shell reports a process the
// signal killed), 0 otherwise.

#endif
