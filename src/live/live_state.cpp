// live_state: the start and R, the extra keys, the layout and the status text.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/live_state.h"

#include <stdio.h>                // snprintf
#include <string.h>               // memcpy

#include "compare/poses.h"        // capture_pose, restore_pose, Pose
#include "control/autopilot.h"    // auto_step, auto_speed
#include "control/keyboard.h"     // handle_input, key_pressed_once, auto_control
#include "draw/skin_draw.h"       // show_ribs
#include "draw/view.h"            // view_*, show_bones
#include "model/bones.h"          // selection, bone_at
#include "model/rotate.h"         // joint_limit_on
#include "platform/i_system.h"    // i_key_down, SCAN_*

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The start figure fills this share of the room fit_view gives it, so that
// bending it leaves it in its pane: about the demo's own 19 units across.
static const double START_SHARE = 0.5;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Everything R puts back, as init_live_state left it.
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
Figure live_figure;

static LiveStart start;
static BindPose bind;
static int snapshot_due = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The grid's cells, row by row.
void live_pane_rect(int pane, int width, int height, int *x, int *y, int *w, int *h)
{
    *w = width / LIVE_COLUMNS;
    *h = (height - LIVE_STATUS_H) / LIVE_ROWS;
    *x = (pane % LIVE_COLUMNS) * *w;
    *y = LIVE_STATUS_H + (pane / LIVE_COLUMNS) * *h;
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

// The start as it stands, its placements and the view that fits them.
void init_live_state(int width, int height)
{
    int index = selected_index, side = joint_side;
    live_figure = build_figure(demo_figure_data());
    select_figure(&live_figure);
    start.pose = capture_pose(live_figure, "start", 0, -1, 0);
    bind = bind_skin(&live_figure, start.pose);
    start.selected_index = index;
    start.joint_side = side;
    start.show_bones = show_bones;
    start.show_ribs = show_ribs;
    start.auto_control = auto_control;
    memcpy(start.auto_speed, auto_speed, sizeof start.auto_speed);

    int x, y, w, h;
    live_pane_rect(0, width, height, &x, &y, &w, &h);
    for (int m = 0; m < METHOD_COUNT; m++)
        place_and_measure((Method)m, start.pose, bind, &live_placements[m]);
    start.view = with_room_to_bend(fit_view(live_placements, METHOD_COUNT, w, h), w, h);
    reset_viewer();
}

// The start again.
void reset_viewer(void)
{
    restore_pose(&live_figure, start.pose);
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

// P's request, taken once.
int take_snapshot_request(void)
{
    int due = snapshot_due;
    snapshot_due = 0;
    return due;
}

// One placement per method of the pose as it stands.
void place_live_frame(void)
{
    Pose pose = capture_pose(live_figure, "live", 0, -1, 0);
    for (int m = 0; m < METHOD_COUNT; m++)
        place_and_measure((Method)m, pose, bind, &live_placements[m]);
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
void live_status_text(char line[LIVE_STATUS_SIZE])
{
    float angle = selected_bone->joint_angle[joint_side];
    double turned = wrap_degrees((double)angle - start.pose.bones[selected_index].joint_angle[joint_side]);
    snprintf(line, LIVE_STATUS_SIZE, "bone %d  joint %d  angle %.1f  bend from start %+.1f  auto %s%s",
             selected_index + 1, joint_side, angle, turned, auto_control ? "on" : "off",
             joint_limit_on ? "" : "  limit off");
}
