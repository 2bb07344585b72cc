// main: the demo's entry point.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <allegro.h>  // retrace_count, END_OF_MAIN

#include "app/demo.h"          // setup_display, run_pass, last_tick
#include "draw/intro.h"        // show_intro
#include "platform/i_exit.h"   // i_catch_signals, i_exit_status
#include "platform/i_latch.h"  // i_drop_key_presses

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Start-up, the help screen, then frames until ESC, the close button or an
// ending signal. The library's exit handler, armed by allegro_init, restores
// the display as the process ends.
int main(void)
{
    i_catch_signals();  // first: a signal at any later moment ends the demo as it should
    setup_display();
    show_intro();
    i_drop_key_presses();  // the dialog's keys and the help screen's were theirs
    last_tick = retrace_count;
    while (run_pass()) {
    }
    return i_exit_status();
}
END_OF_MAIN()
