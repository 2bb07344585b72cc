// viewer: the window, the frame's status line and panes, its copy to the
// screen, and the snapshots.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/viewer.h"

#include <stdio.h>                // printf, fprintf, snprintf, fflush
#include <stdlib.h>               // exit, srandom
#include <string.h>               // memcpy, memset
#include <time.h>                 // time, the automatic control's seed

#include <algorithm>              // std::min, std::max
#include <string>                 // std::string

#include "app/demo.h"             // start_platform, init_start_state, last_tick
#include "compare/sheet.h"        // get_sheet_palette
#include "draw/view.h"            // back_buffer, view_*, colours
#include "live/options.h"         // LIVE_PROGRAM
#include "live/snapshot.h"        // save_snapshot
#include "platform/i_exit.h"      // i_end_if_signalled
#include "platform/i_input.h"     // i_room_for, I_RUN_ROOM
#include "platform/i_system.h"    // i_set_window_mode
#include "platform/i_video.h"     // i_show_frame, i_show_frame_in_areas

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

PALETTE live_palette;

static BITMAP *panes[LIVE_PANES];           // sub-bitmaps of back_buffer
static ScreenRect drawn_before[LIVE_AREAS];  // the last frame's live_drawn_areas; empty before the first
static int whole_frame_due = 1;              // the first frame, and its pane frames, are sent whole
static int next_snapshot = 1;
static volatile int click_pos = -1;          // mouse_pos at the last left press not yet taken; -1 for none

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// A window the library cannot make: one line, status 1. The size passed
// the options' checks, so the usage line, which is for bad arguments, has
// nothing to add.
static void fail_window(int width, int height, const char *why)
{
    char reason[ALLEGRO_ERROR_SIZE];
    snprintf(reason, sizeof reason, "%s", why);  // allegro_exit may rewrite allegro_error
    i_end_if_signalled();
    allegro_exit();
    fprintf(stderr, "%s: cannot open a %dx%d window: %s\n", LIVE_PROGRAM, width, height, reason);
    exit(1);
}

// The library's mouse thread: a left press remembered where it was made, so
// that a click between two passes counts.
static void on_mouse(int flags)
{
    if (flags & MOUSE_FLAG_LEFT_DOWN)
        click_pos = mouse_pos;
}
END_OF_STATIC_FUNCTION(on_mouse)

// The platform, the window, its palette and the frame's bitmap.
void open_live_window(int width, int height)
{
    start_platform();
    set_window_title(LIVE_WINDOW_TITLE);
    if (i_set_window_mode(width, height) != 0)
        fail_window(width, height, allegro_error);
    get_sheet_palette(live_palette);
    set_palette(live_palette);
    back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    // The run itself must not be the next thing to run out.
    if (!back_buffer || !i_room_for(I_RUN_ROOM))
        fail_window(width, height, "too little memory for its frame");
    LOCK_VARIABLE(click_pos);
    LOCK_FUNCTION(on_mouse);
    mouse_callback = on_mouse;
    // No mode dialog closes at a time of the user's choosing here, so the
    // clock seeds the automatic control: it differs from run to run.
    srandom((unsigned)time(NULL));
}

// The demo's start state and the viewer's on the figure, and the panes' bitmaps.
void init_viewer(const FigureData &figure)
{
    init_start_state();
    init_live_state(figure, back_buffer->w, back_buffer->h);
    for (int p = 0; p < LIVE_PANES; p++) {
        int x, y, w, h;
        live_pane_rect(p, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
        if (panes[p])
            destroy_bitmap(panes[p]);
        panes[p] = create_sub_bitmap(back_buffer, x, y, w, h);
    }
    memset(drawn_before, 0, sizeof drawn_before);
    whole_frame_due = 1;
}

// Status line, then one pane per method, all from this frame's placements.
void draw_live_frame(void)
{
    place_live_frame();
    FigureView view = {view_scale, view_x, view_y};

    char line[LIVE_STATUS_SIZE];
    live_status_text(line);
    textout_ex(back_buffer, font, line, LIVE_STATUS_X, LIVE_STATUS_Y, COLOUR_BLACK, -1);
    for (int p = 0; p < LIVE_PANES; p++) {
        BITMAP *pane = panes[p];
        if (p < METHOD_COUNT)  // a grid with room to spare leaves the rest empty
            draw_placement(pane, live_placements[p], view, nullptr);
        rect(pane, 0, 0, pane->w - 1, pane->h - 1, COLOUR_PANE_FRAME);
    }
}

// The frame just shown, into the next free file.
static void write_snapshot(void)
{
    std::string name, error;
    if (save_snapshot(".", back_buffer, live_palette, &next_snapshot, &name, &error))
        printf("%s\n", name.c_str());
    else
        fprintf(stderr, "%s: %s\n", LIVE_PROGRAM, error.c_str());
    fflush(stdout);
}

// One area covering two; an empty one adds nothing.
static ScreenRect covering(const ScreenRect &a, const ScreenRect &b)
{
    if (a.w <= 0 || a.h <= 0)
        return b;
    if (b.w <= 0 || b.h <= 0)
        return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

// A box of pane p's pixels as an area of the frame, inside the pane's frame
// lines.
static ScreenRect pane_area(int p, const PixelBox &box)
{
    int x, y, w, h;
    live_pane_rect(p, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
    int x0 = std::max(box.x0, 1), y0 = std::max(box.y0, 1);
    int x1 = std::min(box.x1, w - 1), y1 = std::min(box.y1, h - 1);
    if (x0 >= x1 || y0 >= y1)
        return ScreenRect{0, 0, 0, 0};
    return ScreenRect{x + x0, y + y0, x1 - x0, y1 - y0};
}

// Where this frame drew: the status line, then each pane's label and figure.
static int live_drawn_areas(ScreenRect areas[LIVE_AREAS])
{
    int count = 0;
    areas[count++] = ScreenRect{0, 0, back_buffer->w, LIVE_STATUS_H};
    FigureView view = {view_scale, view_x, view_y};
    for (int p = 0; p < METHOD_COUNT; p++) {
        PixelBox label, figure;
        placement_extents(live_placements[p], view, nullptr, panes[p]->w, panes[p]->h, &label, &figure);
        areas[count++] = pane_area(p, label);
        areas[count++] = pane_area(p, figure);
    }
    return count;
}

// Updates owed since the last pass, then one drawn frame.
int run_live_pass(void)
{
    clear_bitmap(back_buffer);
    int click = click_pos;
    if (click >= 0) {
        click_pos = -1;
        // mouse_pos holds x in its high 16 bits, y in its low.
        int bone = live_bone_at(click >> 16, click & 0xFFFF, back_buffer->w, back_buffer->h);
        if (bone >= 0)
            select_live_bone(bone);
    }
    // retrace_count is read afresh at every test: a slow pass catches up.
    while (last_tick < retrace_count) {
        last_tick++;
        if (!live_update())
            return 0;
    }
    draw_live_frame();
    // Outside what this frame and the last drew, both are white: only there
    // can the frame differ from the screen.
    ScreenRect now[LIVE_AREAS], changed[LIVE_AREAS];
    int count = live_drawn_areas(now);
    for (int i = 0; i < count; i++)
        changed[i] = covering(drawn_before[i], now[i]);
    if (whole_frame_due)
        i_show_frame(back_buffer);
    else
        i_show_frame_in_areas(back_buffer, changed, count);
    whole_frame_due = 0;
    memcpy(drawn_before, now, sizeof now);
    if (take_snapshot_request())
        write_snapshot();
    return 1;
}
