// viewer: start-up, the extra keys, the status line and the panes.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/viewer.h"

#include <stdio.h>                // printf, fprintf, snprintf
#include <stdlib.h>               // exit, srandom
#include <string.h>               // memcpy
#include <time.h>                 // time, the automatic control's seed

#include <string>                 // std::string

#include "app/demo.h"             // start_platform, init_start_state, last_tick
#include "compare/poses.h"        // capture_pose, restore_pose, Pose
#include "compare/sheet.h"        // get_sheet_palette
#include "control/autopilot.h"    // auto_step, auto_speed
#include "control/keyboard.h"     // handle_input, key_pressed_once, auto_control
#include "draw/skin_draw.h"       // show_ribs
#include "draw/view.h"            // back_buffer, view_*, show_bones, colours
#include "live/options.h"         // LIVE_PROGRAM, LIVE_USAGE
#include "live/snapshot.h"        // save_snapshot
#include "model/bones.h"          // selection, bone_at
#include "model/rotate.h"         // joint_limit_on
#include "platform/i_exit.h"      // i_end_if_signalled
#include "platform/i_system.h"    // i_set_window_mode, i_key_down, SCAN_*
#include "platform/i_video.h"     // i_show_frame

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const int COLOUR_PANE_FRAME = 8;   // grey, between the panes
// The start figure fills this share of the room fit_view gives it, so that
// bending it leaves it in its pane: about the demo's own 19 units across.
static const double START_SHARE = 0.5;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Everything R puts back, as init_viewer left it.
struct LiveStart {
    Pose pose;
    int selected_index, joint_side;
    int show_bones, show_ribs, auto_control;
    float auto_speed[BONE_COUNT];
    FigureView view;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

Placement live_placements[METHOD_COUNT];
PALETTE live_palette;

static LiveStart start;
static BindPose bind;
static BITMAP *panes[LIVE_PANES];  // sub-bitmaps of back_buffer
static int snapshot_due = 0;
static int next_snapshot = 1;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// A size the library will not open: one line, the usage, status 2.
static void fail_window(int width, int height)
{
    char reason[ALLEGRO_ERROR_SIZE];
    snprintf(reason, sizeof reason, "%s", allegro_error);  // allegro_exit may rewrite it
    i_end_if_signalled();
    allegro_exit();
    fprintf(stderr, "%s: cannot open a %dx%d window: %s\n%s\n", LIVE_PROGRAM, width, height, reason, LIVE_USAGE);
    exit(2);
}

// The platform, the window, its palette and the frame's bitmap.
void open_live_window(int width, int height)
{
    start_platform();
    set_window_title(LIVE_WINDOW_TITLE);
    if (i_set_window_mode(width, height) != 0)
        fail_window(width, height);
    get_sheet_palette(live_palette);
    set_palette(live_palette);
    back_buffer = create_bitmap(SCREEN_W, SCREEN_H);
    if (!back_buffer) {
        i_end_if_signalled();
        allegro_exit();
        printf("Error setting up the double buffer\nPossibly low on memory\n\n");
        exit(1);
    }
    // No mode dialog closes at a time of the user's choosing here, so the
    // clock seeds the automatic control: it differs from run to run.
    srandom((unsigned)time(NULL));
}

// Where pane p lies in a frame of the given size, below the status line.
static void pane_rect(int p, int width, int height, int *x, int *y, int *w, int *h)
{
    *w = width / LIVE_COLUMNS;
    *h = (height - LIVE_STATUS_H) / LIVE_ROWS;
    *x = (p % LIVE_COLUMNS) * *w;
    *y = LIVE_STATUS_H + (p / LIVE_COLUMNS) * *h;
}

// The fitted view made smaller about the middle of the figure's room, which
// fit_view leaves below the label and inside the margin.
static FigureView with_room_to_bend(const FigureView &fitted, int w, int h)
{
    double middle_x = CELL_MARGIN + (w - 2 * CELL_MARGIN) / 2.0;
    double middle_y = CELL_LABEL_H + CELL_MARGIN + (h - CELL_LABEL_H - 2 * CELL_MARGIN) / 2.0;
    FigureView view;
    view.scale = (float)(fitted.scale * START_SHARE);
    view.x = (float)(middle_x - (middle_x - fitted.x) * START_SHARE);
    view.y = (float)(middle_y - (middle_y - fitted.y) * START_SHARE);
    return view;
}

// The figure, its placements in the start pose and the view that fits them.
void init_viewer(void)
{
    init_start_state();
    start.pose = capture_pose("start", 0, -1, 0);
    bind = bind_skin(start.pose);
    start.selected_index = selected_index;
    start.joint_side = joint_side;
    start.show_bones = show_bones;
    start.show_ribs = show_ribs;
    start.auto_control = auto_control;
    memcpy(start.auto_speed, auto_speed, sizeof start.auto_speed);

    int x, y, w, h;
    for (int p = 0; p < LIVE_PANES; p++) {
        pane_rect(p, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
        if (panes[p])
            destroy_bitmap(panes[p]);
        panes[p] = create_sub_bitmap(back_buffer, x, y, w, h);
    }
    for (int m = 0; m < METHOD_COUNT; m++)
        place_and_measure((Method)m, start.pose, bind, &live_placements[m]);
    start.view = with_room_to_bend(fit_view(live_placements, METHOD_COUNT, w, h), w, h);
    reset_viewer();
}

// The start again.
void reset_viewer(void)
{
    restore_pose(start.pose);
    selected_index = start.selected_index;
    selected_bone = bone_at(selected_index);
    joint_side = start.joint_side;
    show_bones = start.show_bones;
    show_ribs = start.show_ribs;
    auto_control = start.auto_control;
    memcpy(auto_speed, start.auto_speed, sizeof auto_speed);
    joint_limit_on = 1;
    view_scale = start.view.scale;
    view_x = start.view.x;
    view_y = start.view.y;
}

// The demo's update, with the viewer's keys between the keyboard and the
// automatic step, so that R stops automatic control in the same update.
int live_update(void)
{
    handle_input();
    if (key_pressed_once(SCAN_L))
        joint_limit_on = !joint_limit_on;
    if (key_pressed_once(SCAN_R))
        reset_viewer();
    if (key_pressed_once(SCAN_P))
        snapshot_due = 1;
    if (auto_control)
        auto_step();
    return !i_key_down(SCAN_ESC);
}

// An angle difference in degrees brought into (-180, 180].
static double wrap_degrees(double degrees)
{
    while (degrees > 180)
        degrees -= 360;
    while (degrees <= -180)
        degrees += 360;
    return degrees;
}

// The selection, the angle at its joint, how far that joint has turned
// since the start, and the switches.
static void draw_live_status(void)
{
    float angle = selected_bone->joint_angle[joint_side];
    double turned = wrap_degrees((double)angle - start.pose.bones[selected_index].joint_angle[joint_side]);
    char line[160];
    snprintf(line, sizeof line, "bone %d  joint %d  angle %.1f  bend from start %+.1f  auto %s%s",
             selected_index + 1, joint_side, angle, turned, auto_control ? "on" : "off",
             joint_limit_on ? "" : "  limit off");
    textout_ex(back_buffer, font, line, LIVE_STATUS_X, LIVE_STATUS_Y, COLOUR_BLACK, -1);
}

// Status line, then one pane per method, all from this frame's placements.
void draw_live_frame(void)
{
    Pose pose = capture_pose("live", 0, -1, 0);
    for (int m = 0; m < METHOD_COUNT; m++)
        place_and_measure((Method)m, pose, bind, &live_placements[m]);
    FigureView view = {view_scale, view_x, view_y};

    draw_live_status();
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

// Updates owed since the last pass, then one drawn frame.
int run_live_pass(void)
{
    clear_bitmap(back_buffer);
    // retrace_count is read afresh at every test: a slow pass catches up.
    while (last_tick < retrace_count) {
        last_tick++;
        if (!live_update())
            return 0;
    }
    draw_live_frame();
    i_show_frame(back_buffer);
    if (snapshot_due) {
        snapshot_due = 0;
        write_snapshot();
    }
    return 1;
}
