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
// come in after every frame in any case.
//
// Opening the display waits for the server's answer without a limit: a
// server that takes the connection and never answers would hold start-up for
// ever, so the start runs under a deadline.
#ifndef I_INPUT_H
#define I_INPUT_H

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int i_start_library(const char *no_display_message);
// The platform's start: catches the ending signals (i_catch_signals, if main
// has not yet), installs Xlib's handlers (i_watch_display), calls allegro_init
// with the calling thread's timer slack raised, so that the input thread it
// starts inherits the raised slack, gives the calling thread its default
// slack back (the timer thread, which install_timer starts later, keeps the
// default and stays on time), and checks that a display can be opened
// (i_display_available). Returns nonzero once the library is up on a display,
// with the window watched (i_watch_window) and a signal from then on closing
// the program (i_library_up); returns 0 when there is no display, for the
// caller to fail its start-up. If all this takes longer than
// I_CONNECT_DEADLINE_S seconds (a display that does not answer), prints
// no_display_message on standard output and ends the process with status 1
// there and then.

#endif
