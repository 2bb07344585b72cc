// main: velloran-live [--size WxH]. The demo's figure under the demo's keys,
// skinned by every method of the comparison at once, one pane each, with
// each pane's crossings and area measured as the figure moves.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <stdio.h>              // printf, fprintf, fputs
#include <allegro.h>            // retrace_count, END_OF_MAIN

#include <string>               // std::string

#include "app/demo.h"           // last_tick
#include "live/options.h"       // parse_live_options, live_help_text, LIVE_USAGE
#include "live/viewer.h"        // open_live_window, init_viewer, run_live_pass
#include "platform/i_exit.h"    // i_exit_status

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The options, the window, then frames until ESC, the close button or an
// ending signal, as the demo ends.
int main(int argc, char **argv)
{
    LiveOptions options;
    std::string error;
    switch (parse_live_options(argc, argv, &options, &error)) {
    case OPTIONS_HELP:
        fputs(live_help_text().c_str(), stdout);
        return 0;
    case OPTIONS_VERSION:
        printf("%s\n", LIVE_PROGRAM);
        return 0;
    case OPTIONS_BAD:
        fprintf(stderr, "%s: %s\n%s\n", LIVE_PROGRAM, error.c_str(), LIVE_USAGE);
        return 2;
    case OPTIONS_RUN:
        break;
    }
    open_live_window(options.width, options.height);
    init_viewer();
    last_tick = retrace_count;
    while (run_live_pass()) {
    }
    return i_exit_status();
}
END_OF_MAIN()
