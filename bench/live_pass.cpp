// live_pass: CPU time of one pass of the live viewer without a display, the
// native side of the web page's frame time (bench/web_page.py runs both).
//
// A pass is what the viewer's loop does when one update is due: clear the
// frame, one live_update with PageDown held (a turn at the selected joint),
// then draw_live_frame: four placements, their measures, the status line and
// the four panes, into a 1280x720 memory bitmap. PageDown's plain step turns
// the joint for far longer than the passes run, so every pass turns it.
//
//   live_pass [PASSES]     prints "median_us p95_us passes"

#include <stdio.h>   // printf
#include <stdlib.h>  // atoi
#include <time.h>    // clock_gettime

#include <algorithm>  // std::sort
#include <vector>     // std::vector

#include <allegro.h>  // create_bitmap, clear_bitmap, KEY_PGDN

#include "draw/view.h"           // back_buffer
#include "live/options.h"        // LIVE_DEFAULT_W, LIVE_DEFAULT_H
#include "live/viewer.h"         // init_viewer, live_update, draw_live_frame
#include "support/demo_state.h"  // reset_demo_state, HeldKeys

// Monotonic microseconds.
static double now_us(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int main(int argc, char **argv)
{
    int passes = argc > 1 ? atoi(argv[1]) : 350;  // 5 s of updates
    reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
    init_viewer(demo_figure_data());
    HeldKeys held({KEY_PGDN});
    std::vector<double> times;
    for (int i = 0; i < passes; i++) {
        double start = now_us();
        clear_bitmap(back_buffer);
        live_update();
        draw_live_frame();
        times.push_back(now_us() - start);
    }
    std::sort(times.begin(), times.end());
    printf("%.1f %.1f %d\n", times[times.size() / 2], times[times.size() * 95 / 100], passes);
    return 0;
}
