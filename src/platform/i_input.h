// i_input: the library's start, under a deadline for the display to answer,
// with its X input thread waking less often.
//
// Under X the library starts a thread of its own in allegro_init that reads
// the X events (keys, the close button, the mouse). It handles them every
// 10 ms but wakes every millisecond to look at the clock, and those 1,000
// wake-ups a second are a good part of what the demo costs in a small
// window. Linux lets a thread's sleeps end late by up to its timer slack,
// and a new thread takes its creator's: the input thread is made to sleep
// with a slack of about 9 ms, so the kernel wakes it about every 10 ms, as
// often as it handles the events; the main loop takes the events that have
// come in after every frame in any case. The library's handling begins with
// a round trip to the server, event or none; once the library is up, it
// runs only when an event has come in.
//
// Opening the display waits for the server's answer without a limit: a
// server that takes the connection and never answers would hold start-up for
// ever, so the start runs under a deadline.
#ifndef I_INPUT_H
#define I_INPUT_H

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The one line on standard error when a part of the library cannot start
// (too little memory for its threads, say): what failed, then the library's
// reason when it gives one.
#define I_START_FAILED_FORMAT "The library could not start: %s"

enum {
    // Address space the library's start takes besides the stacks of the two
    // threads it starts (input and timer, each of the default thread stack
    // size: 8 MiB under the usual ulimit -s): Xlib's buffers, the driver
    // lists, the mode dialog.
    I_START_ROOM = 8 << 20,
    // What a running program may still take once its window and frame are
    // made: Xlib's requests, the drawing's scratch memory.
    I_RUN_ROOM = 16 << 20,
    // How long start-up waits for a display that refuses the connection (a
    // server still starting), and for the library to reach it, before it
    // gives up on it as on a missing one.
    I_DISPLAY_WAIT_MS = 2000,
    // Tries of allegro_init on a display that answered: a failure for want
    // of memory is not worth more than a few.
    I_LIBRARY_TRIES = 5,
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int i_start_library(const char *no_display_message);
// The platform's start: catches the ending signals (i_catch_signals, if main
// has not yet), installs Xlib's handlers (i_watch_display), waits until the
// display takes a connection (tried every 10 ms for up to I_DISPLAY_WAIT_MS;
// once only without a DISPLAY) and holds that connection while it calls
// allegro_init, all of it tried up to I_LIBRARY_TRIES times until the
// library is up under X (a server resetting as its last client leaves drops
// the connection the library is making), with the calling thread's timer
// slack raised, so that the input
// thread it starts inherits the raised slack; then gives the calling thread
// its default slack back (the timer thread, which install_timer starts
// later, keeps the default and stays on time). Returns nonzero once the library is up on a display,
// with its event handling run only for events that have come in
// (_xwin_input_handler), the window watched (i_watch_window) and a signal
// from then on closing the program (i_library_up); returns 0 when there is no display, for the
// caller to fail its start-up. Without room for two thread stacks and
// I_START_ROOM to spare (i_room_for),
// or when allegro_init fails on a display that is there, ends the process
// through i_fail_start. If all this takes longer than I_CONNECT_DEADLINE_S
// seconds (a display that does not answer), prints no_display_message on
// standard output and ends the process with status 1 there and then.

int i_room_for(unsigned long bytes);
// Nonzero when the process may still map that many bytes more. The library
// and Xlib check few of their small allocations, and abort or crash where
// one fails, which happens under an address-space limit (ulimit -v): start-up
// asks first, so that such a limit gives one line instead.

void i_fail_start(const char *what);
// Ends a start-up at what failed ("install_timer failed", say): quietly
// with the signal's status if an ending signal stopped it
// (i_end_if_signalled), otherwise with the display given back, one
// I_START_FAILED_FORMAT line on standard error (the library's reason after
// it, when it gives one) and status 1. Never returns.

#endif
