// demo: start-up, failures and one pass of the main loop.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "app/demo.h"

#include <stdio.h>    // printf, snprintf
#include <stdlib.h>   // exit, srandom
#include <allegro.h>  // set-up, modes, bitmaps, retrace_count

#include "control/autopilot.h"  // auto_step
#include "control/keyboard.h"   // handle_input, init_display_flags, auto_control
#include "draw/frame_state.h"   // frame_state_changed, start_frame, finish_frame, forget_shown_frame
#include "draw/skin_draw.h"     // draw_skin
#include "draw/status.h"        // draw_status
#include "draw/view.h"          // back_buffer, draw_bones, init_view, show_bones
#include "model/bones.h"        // init_bones
#include "model/skin.h"         // init_skin
#include "platform/i_exit.h"    // i_end_if_signalled
#include "platform/i_input.h"   // i_start_library, i_fail_start, i_room_for
#include "platform/i_system.h"  // the VGA stand-in, palette, timer, keys, SCAN_ESC, I_NO_DISPLAY_TEXT
#include "platform/i_video.h"   // i_show_drawn_frame, i_wait_next_frame

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    // The heading and its newlines, and the longest reason the library gives.
    GRAPHICS_MESSAGE_SIZE = ALLEGRO_ERROR_SIZE + 64,
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int last_tick = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Gives up on start-up: back to text mode first, so the message is seen.
static void fail_startup(const char *message)
{
    i_end_if_signalled();  // a signal, not the user, closed the mode dialog
    allegro_exit();
    printf("%s", message);
    exit(1);
}

// The message of a mode that cannot be set: the heading, the reason on the
// next line.
static void graphics_mode_message(char *message, size_t size, const char *reason)
{
    snprintf(message, size, "Error setting graphics mode\n%s\n\n", reason);
}

// Gives up on start-up with the reason on the line after the heading.
void fail_graphics_mode(const char *reason)
{
    char message[GRAPHICS_MESSAGE_SIZE];
    graphics_mode_message(message, sizeof message, reason);
    fail_startup(message);
}

// Gives up on a mode the library refused, with its reason.
static void fail_set_mode(void)
{
    char reason[ALLEGRO_ERROR_SIZE];
    snprintf(reason, sizeof reason, "%s", allegro_error);  // allegro_exit may rewrite it
    fail_graphics_mode(reason);
}

// The library, its handlers and the platform layer, before any window.
void start_platform(void)
{
    // A display that does not answer is given up on as a missing one.
    char no_display[GRAPHICS_MESSAGE_SIZE];
    graphics_mode_message(no_display, sizeof no_display, I_NO_DISPLAY_TEXT);
    // allegro_init, which also arranges for allegro_exit at process end.
    if (!i_start_library(no_display))
        fail_startup(no_display);
    // Each fails only when the library cannot start a thread or take memory;
    // going on would follow a driver that is not there.
    if (install_keyboard() != 0)
        i_fail_start("install_keyboard failed");
    install_mouse();  // for the mode dialog only, which takes the keys alone without one
    if (install_timer() != 0)
        i_fail_start("install_timer failed");
    if (i_start_timer() != 0)
        i_fail_start("install_int_ex failed");
    if (i_prepare_window() != 0)
        i_fail_start("set_close_button_callback failed");
}

// Everything between the process start and the help screen.
void setup_display(void)
{
    start_platform();

    // The dialog's mode: the dialog draws on the screen it makes.
    if (i_set_vga_mode() != 0)
        fail_set_mode();
    i_set_desktop_palette();
    int card = 0, width = 0, height = 0;
    if (!gfx_mode_select(&card, &width, &height))
        fail_startup("Graphics mode not selected\n\n");
    // The dialog closes when the user says so, so this seed differs per run.
    srandom(retrace_count);

    if (set_gfx_mode(card, width, height, 0, 0) != 0)
        fail_set_mode();
    i_set_desktop_palette();
    create_back_buffer();

    init_start_state();
}

// The frame's bitmap, or the end of start-up.
void create_back_buffer(void)
{
    back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    // The run itself must not be the next thing to run out.
    if (!back_buffer || !i_room_for(I_RUN_ROOM))
        fail_startup("Error setting up the double buffer\nPossibly low on memory\n\n");
}

// The figure, the display flags and the view as a run begins.
void init_start_state(void)
{
    init_bones();
    init_skin();
    init_display_flags();
    init_view();
    forget_shown_frame();
}

// The frame's figure and status lines over a cleared back buffer.
void draw_frame(int updates)
{
    if (show_bones)
        draw_bones();
    draw_skin();
    draw_status(updates);
}

// Updates owed since the last pass, then one drawn frame if it shows
// anything new, sent at once, then the wait for the next tick.
int run_pass(void)
{
    int updates = 0;
    // retrace_count is read afresh at every test: a slow pass catches up.
    while (last_tick < retrace_count) {
        last_tick++;
        updates++;
        handle_input();
        if (auto_control)
            auto_step();
        if (i_key_down(SCAN_ESC))
            return 0;
    }
    if (frame_state_changed(updates)) {
        start_frame();
        draw_frame(updates);
        finish_frame();
        ScreenRect whole = {0, 0, back_buffer->w, back_buffer->h};
        i_show_drawn_frame(back_buffer, rows_drawn_before(), rows_drawn_last(), &whole, 1);
    }
    i_wait_next_frame(last_tick);
    return 1;
}
