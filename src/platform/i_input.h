// i_input: the library's start, with its X input thread waking less often.
//
// Under X the library starts a thread of its own in allegro_init that reads
// the X events (keys, the close button, the mouse). It handles them every
// 10 ms but wakes every millisecond to look at the clock, and those 1,000
// wake-ups a second are a good part of what the demo costs in a small
// window. Linux lets a thread's sleeps end late by up to its timer slack,
// and a new thread takes its creator's: the input thread is made to sleep
// with a slack of a few milliseconds, so the kernel wakes it about every
// 5 ms, while the events are still handled about every 10 ms.
#ifndef I_INPUT_H
#define I_INPUT_H

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void i_start_library(void);
// Calls allegro_init with the calling thread's timer slack raised, so that
// the input thread it starts inherits the raised slack, then gives the
// calling thread its default slack back (the timer thread, which
// install_timer starts later, keeps the default and stays on time).

#endif
