// viewer: the window, the frame's status line and panes, its copy to the
// screen, and the snapshots.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/viewer.h"

#include <stdio.h>   // printf, fprintf, snprintf, fflush
#include <stdlib.h>  // exit, srandom
#include <time.h>    // time, the automatic control's seed

#include <atomic>     // the binding's end, as the main thread reads it
#include <chrono>     // the seconds the binding has taken, on its line
#include <exception>  // exception_ptr: what the binding threw, thrown again on the main thread
#include <string>     // std::string
#include <thread>     // the binding's own thread

#include "app/demo.h"            // start_platform, init_start_state, last_tick
#include "skinning/placement.h"  // get_placement_palette, draw_ideal_outline
#include "draw/frame_state.h"    // frame_state_changed, start_frame, finish_frame, the drawn rows
#include "draw/view.h"           // back_buffer, view_*, colours, note_drawn_box
#include "live/options.h"        // LIVE_PROGRAM
#include "live/snapshot.h"       // save_snapshot
#include "mesh/mesh_fill.h"      // fill_sprite, add_sprite_colours
#include "mesh/sprite.h"         // load_sprite, free_sprite
#include "platform/i_exit.h"     // i_end_if_signalled, i_end_at_once
#include "platform/i_input.h"    // i_room_for, I_RUN_ROOM
#include "platform/i_latch.h"    // i_take_key_presses, i_drop_key_presses
#include "platform/i_system.h"   // i_set_window_mode, i_key_down
#include "platform/i_video.h"    // i_show_drawn_frame, i_wait_next_frame

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

PALETTE live_palette;

static BITMAP *panes[LIVE_PANES];            // sub-bitmaps of back_buffer
static char status_shown[LIVE_STATUS_SIZE];  // the status line of the last frame drawn
static int next_snapshot = 1;
static volatile int click_pos = -1;  // mouse_pos at the last left press not yet taken; -1 for none
static Sprite live_sprite;           // the figure's sprite, where it has one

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
    get_placement_palette(live_palette);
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

// The binding's line where the status line will be, with the whole seconds
// it has taken.
static void show_binding_line(int seconds)
{
    char line[LIVE_STATUS_SIZE];
    snprintf(line, sizeof line, "%s %d s", LIVE_BINDING_TEXT, seconds);
    textout_ex(screen, font, line, LIVE_STATUS_X, LIVE_STATUS_Y, COLOUR_BLACK, COLOUR_WHITE);
}

// init_live_state, on a thread of its own while a window is up: the main
// thread keeps the window answering, shows the binding's line and ends the
// process at once on ESC, the close button or an ending signal (all of which
// read as ESC held). Without a window (the unit tests, the benches) it binds
// right here.
static void bind_live_state(const FigureData &figure)
{
    if (!gfx_driver) {
        init_live_state(figure, back_buffer->w, back_buffer->h);
        return;
    }
    std::atomic<bool> bound(false);
    std::exception_ptr failure;
    int width = back_buffer->w, height = back_buffer->h;
    std::thread binding([&] {
        try {
            init_live_state(figure, width, height);
        } catch (...) {
            failure = std::current_exception();
        }
        bound = true;
    });
    auto began = std::chrono::steady_clock::now();
    int shown = -1;
    while (!bound) {
        int seconds = (int)std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                            began)
                          .count();
        if (seconds != shown)
            show_binding_line(shown = seconds);
        i_wait_next_frame(retrace_count);
        i_take_key_presses();
        if (i_key_down(SCAN_ESC))
            i_end_at_once();
    }
    binding.join();
    if (failure)
        std::rethrow_exception(failure);
    i_drop_key_presses();  // the keys pressed while the window showed no figure
}

// The kinds of weights and the ideal that the binding could not solve, a
// line each on stderr with the reason: the status line only says "not
// solved".
static void report_unsolved(void)
{
    for (WeightKind kind : {WEIGHTS_HEAT, WEIGHTS_BBW})
        if (*live_kind_error(kind))
            fprintf(stderr, "%s: %s weights not solved, their panes take the zones': %s\n", LIVE_PROGRAM,
                    weight_kind_names[kind], live_kind_error(kind));
    if (*live_ideal_error())
        fprintf(stderr, "%s: the ideal cannot be placed: %s\n", LIVE_PROGRAM, live_ideal_error());
}

// The demo's start state and the viewer's on the figure, and the panes' bitmaps.
void init_viewer(const FigureData &figure, const std::string &sprite_png)
{
    init_start_state();
    fill_sprite = nullptr;
    free_sprite(&live_sprite);
    if (!sprite_png.empty()) {
        std::string problem;
        if (load_sprite(sprite_png, figure.uv, &live_sprite, &problem)) {
            fill_sprite = &live_sprite;
            add_sprite_colours(live_palette, live_sprite);
            set_palette(live_palette);
        } else {
            fprintf(stderr, "%s: %s\n", LIVE_PROGRAM, problem.c_str());
        }
    }
    bind_live_state(figure);
    report_unsolved();
    for (int p = 0; p < LIVE_PANES; p++) {
        int x, y, w, h;
        live_pane_rect(p, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
        if (panes[p])
            destroy_bitmap(panes[p]);
        panes[p] = create_sub_bitmap(back_buffer, x, y, w, h);
    }
    status_shown[0] = 0;
}

BITMAP *live_pane_bitmap(int pane)
{
    return panes[pane];
}

// Notes the boxes of what draw_placement draws with the library into a
// pane: the label's lines and the crossing marks (the lines it draws are
// noted as they are drawn).
static void note_placement_texts(BITMAP *pane, const Placement &placement, const FigureView &view)
{
    char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE];
    label_placement(placement, nullptr, lines);
    for (int i = 0; i < CELL_LABEL_LINES; i++)
        note_drawn_box(pane, CELL_MARGIN, CELL_LABEL_TOP + i * CELL_LABEL_LINE, text_length(font, lines[i]),
                       text_height(font));
    const int reach = CELL_MARK_RADIUS + 1;  // the outer of the two circles
    for (const Crossing &crossing : placement.crossings) {
        int x, y;
        mark_position(crossing, view, &x, &y);
        note_drawn_box(pane, x - reach, y - reach, 2 * reach + 1, 2 * reach + 1);
    }
}

// Status line, then one pane per method, all from this frame's placements.
// The pane frames are drawn in every frame at the same place and never
// cleared but by the first frame: they are not noted.
void draw_live_frame(void)
{
    place_live_frame();
    FigureView view = {view_scale, view_x, view_y};

    char line[LIVE_STATUS_SIZE];
    live_status_text(line);
    textout_ex(back_buffer, font, line, LIVE_STATUS_X, LIVE_STATUS_Y, COLOUR_BLACK, -1);
    note_drawn_box(back_buffer, LIVE_STATUS_X, LIVE_STATUS_Y, text_length(font, line), text_height(font));
    for (int p = 0; p < LIVE_PANES; p++) {
        BITMAP *pane = panes[p];
        if (live_ideal_shown)
            draw_ideal_outline(pane, live_ideal, view);
        draw_placement(pane, live_placements[p], view, nullptr);
        note_placement_texts(pane, live_placements[p], view);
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

// The areas the changes are looked for in, each on its own: the status
// line and every pane, so that no rectangle spans two panes; the whole
// frame for the first, which replaces whatever the window held.
static int live_areas(ScreenRect areas[1 + LIVE_PANES])
{
    if (rows_drawn_before()->whole) {
        areas[0] = ScreenRect{0, 0, back_buffer->w, back_buffer->h};
        return 1;
    }
    areas[0] = ScreenRect{0, 0, back_buffer->w, LIVE_STATUS_H};
    for (int p = 0; p < LIVE_PANES; p++)
        live_pane_rect(p, back_buffer->w, back_buffer->h, &areas[1 + p].x, &areas[1 + p].y, &areas[1 + p].w,
                       &areas[1 + p].h);
    return 1 + LIVE_PANES;
}

// Updates owed since the last pass, then one drawn frame if it shows
// anything new, sent at once, the snapshot, then the wait.
int run_live_pass(void)
{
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
    if (live_frame_changed(status_shown)) {
        start_frame();
        draw_live_frame();
        finish_frame();
        ScreenRect areas[1 + LIVE_PANES];
        int count = live_areas(areas);
        i_show_drawn_frame(back_buffer, rows_drawn_before(), rows_drawn_last(), areas, count);
    }
    if (take_snapshot_request())
        write_snapshot();
    i_wait_next_frame(last_tick);
    return 1;
}
