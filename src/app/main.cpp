// main: the demo's entry point.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <allegro.h>        // retrace_count, END_OF_MAIN

#include "app/demo.h"       // setup_display, run_pass, last_tick
#include "draw/intro.h"     // show_intro

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Start-up, the help screen, then frames until ESC. The library's exit
// handler, armed by allegro_init, restores the display as the process ends.
int main(void)
{
    setup_display();
    show_intro();
    last_tick = retrace_count;
    while (run_pass()) {
    }
    return 0;
}
END_OF_MAIN()
