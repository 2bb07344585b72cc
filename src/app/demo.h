// demo: start-up and the fixed-step main loop.
#ifndef DEMO_H
#define DEMO_H

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern int last_tick;  // the retrace_count value up to which updates have run

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void start_platform(void);
// The first part of setup_display: the platform's start (i_start_library:
// the ending signals, Xlib's handlers, the library), then, once a display is
// known to be there, the keyboard, mouse and timer, the 70 Hz timer and the
// window's title and close button. Without a display, or with one that does
// not answer within I_CONNECT_DEADLINE_S, prints the no-display message and
// exits with status 1, as setup_display does. A part of the library that
// cannot start (too little memory for its threads) ends it through
// i_fail_start: one line on standard error naming the call, status 1.

void fail_graphics_mode(const char *reason);
// Start-up's failure to set a graphics mode: restores text mode, prints
// "Error setting graphics mode", the reason and an empty line, and exits
// with status 1 (or quietly with the signal's status when an ending signal
// is what stopped start-up).

void create_back_buffer(void);
// Makes back_buffer the size of the mode in force (SCREEN_W, SCREEN_H). If
// the library cannot, or too little memory is left for the run after it
// (I_RUN_ROOM), restores text mode, prints "Error setting up the double
// buffer" and "Possibly low on memory" and exits with status 1.

void setup_display(void);
// Starts the library and its keyboard, mouse and timer, lets the user pick a
// graphics mode, switches to it, makes back_buffer and builds the figure,
// the display flags and the view. On failure restores text mode, prints why
// and exits with status 1; it never returns half done. A display that does
// not answer within I_CONNECT_DEADLINE_S fails as a missing one does.

void init_start_state(void);
// The end of setup_display: builds the figure (init_bones, init_skin), sets
// show_bones and show_ribs to 1 and auto_control to 0, and fits the view to
// the mode in force (SCREEN_W, SCREEN_H), and forgets the frame shown
// (forget_shown_frame), so that the next pass draws and compares the whole
// frame. Touches neither the selection's joint_side nor the key latches,
// which start with the program.

void draw_frame(int updates);
// Draws one frame into back_buffer, which the caller has cleared: the bones
// while show_bones is set, the skin, and the status lines with updates as
// the frame's update count.

int run_pass(void);
// One pass of the main loop: runs one update for every tick retrace_count
// has moved past last_tick; then, if the frame would show anything new with
// that count (frame_state_changed), clears back_buffer where the last frame
// was drawn, draws the frame and brings the screen to it at once
// (i_show_drawn_frame); last, waits for the next tick and takes the keys
// (i_wait_next_frame). A pass with nothing new only waits. Returns 0,
// without drawing, as soon as an update sees ESC held; 1 otherwise.

#endif
