// live_state: the start and R, the extra keys, the layout and the status text.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/live_state.h"

#include <math.h>    // hypot
#include <stdio.h>   // snprintf
#include <string.h>  // strcmp, memcpy

#include <functional>  // std::function, each pose visited

#include "control/autopilot.h"    // auto_step_chain
#include "control/keyboard.h"     // handle_input, key_pressed_once, auto_control
#include "draw/frame_state.h"     // frame_state_changed
#include "draw/skin_draw.h"       // show_ribs
#include "draw/view.h"            // view_*, show_bones
#include "figure/pose.h"          // capture_pose, restore_pose, Pose, SWEEP_STEP
#include "mesh/mesh_fill.h"       // mesh_fill, fill_names
#include "weights/weight_fill.h"  // weights_shown
#include "model/bones.h"          // selection, bone_at
#include "model/rotate.h"         // rotate_bone, joint_limit_on
#include "platform/i_system.h"    // i_key_down, SCAN_*
#include "skinning/skinning.h"    // place_pose

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The panes' methods with each kind of weights, in WeightKind's order, and
// ddm's with it in the cor pane (D).
static const Method kind_panes[WEIGHT_KIND_COUNT][LIVE_PANES] = {
    {METHOD_DEMO, METHOD_LBS, METHOD_DQS, METHOD_COR},
    {METHOD_DEMO, METHOD_LBS_HEAT, METHOD_DQS_HEAT, METHOD_COR_HEAT},
    {METHOD_DEMO, METHOD_LBS_BBW, METHOD_DQS_BBW, METHOD_COR_BBW},
    {METHOD_DEMO, METHOD_LBS_DIST, METHOD_DQS_DIST, METHOD_COR_DIST},
    {METHOD_DEMO, METHOD_LBS_FILE, METHOD_DQS_FILE, METHOD_COR_FILE},
};
static const Method kind_ddm[WEIGHT_KIND_COUNT] = {METHOD_DDM, METHOD_DDM_HEAT, METHOD_DDM_BBW, METHOD_DDM_DIST,
                                                   METHOD_DDM_FILE};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Everything R puts back, as init_live_state left it.
struct LiveStart {
    Pose pose;
    int selected_index, joint_side;
    int show_bones, show_ribs, auto_control;
    MeshFill fill;
    WeightKind weight_kind;
    int ddm_pane, weights_shown, ideal_shown;
    FigureView view;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

Placement live_placements[LIVE_PANES];
Figure live_figure;
WeightKind live_weight_kind = WEIGHTS_ZONES;
int live_ddm_pane = 0;
int live_ideal_shown = 0;
Outline live_ideal;

static LiveStart start;
static BindPose bind;
static std::vector<float> auto_speeds;  // each bone's, as auto_speed is the demo's
static int snapshot_due = 0;
static std::vector<float> ideal_bones;  // each bone's x, y, dx and dy where live_ideal was solved; empty: not yet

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

// The kind's methods, and ddm for cor on D.
Method live_pane_method(int pane)
{
    if (pane == LIVE_PANES - 1 && live_ddm_pane)
        return kind_ddm[live_weight_kind];
    return kind_panes[live_weight_kind][pane];
}

// The binding's own errors.
const char *live_kind_error(WeightKind kind)
{
    switch (kind) {
    case WEIGHTS_HEAT:
        return bind.heat_error.c_str();
    case WEIGHTS_BBW:
        return bind.bbw_error.c_str();
    default:
        return "";
    }
}

const BindPose &live_bind(void)
{
    return bind;
}

const char *live_ideal_error(void)
{
    return bind.arap_error.c_str();
}

// The start pose with the start selection.
static void back_to_start(void)
{
    restore_pose(&live_figure, start.pose);
    select_live_bone(start.selected_index);
    joint_side = start.joint_side;
}

// Each joint alone, then all of them together, each way to the limit, a
// step at a time, every pose on the way visited.
void visit_reachable_poses(const std::function<void(const Pose &)> &visit)
{
    int limit_was = joint_limit_on;
    joint_limit_on = 1;
    int joints = inner_joints(live_figure), count = 0;
    back_to_start();
    visit(capture_pose(live_figure, "reach", count++, -1, 0));
    for (float step : {SWEEP_STEP, -SWEEP_STEP}) {
        for (int joint = 0; joint < joints; joint++) {
            back_to_start();
            select_live_bone(joint);
            joint_side = 1;
            while (rotate_bone(step))
                visit(capture_pose(live_figure, "reach", count++, joint, step));
        }
        // Every joint a step at a time, from the root out, until none turns.
        back_to_start();
        joint_side = 1;
        for (int turned = 1; turned;) {
            turned = 0;
            for (int joint = 0; joint < joints; joint++) {
                select_live_bone(joint);
                turned |= rotate_bone(step);
            }
            if (turned)
                visit(capture_pose(live_figure, "reach", count++, -1, step));
        }
    }
    back_to_start();
    joint_limit_on = limit_was;
}

// The start as it stands, its binding and the view that fits every pose
// the keys reach from it.
void init_live_state(const FigureData &data, int width, int height)
{
    live_figure = build_figure(data);
    select_figure(&live_figure);
    start.pose = capture_pose(live_figure, "start", 0, -1, 0);
    bind = bind_skin(&live_figure, start.pose);
    ideal_bones.clear();
    start.selected_index = selected_index;
    start.joint_side = joint_side;
    start.show_bones = show_bones;
    start.show_ribs = show_ribs;
    start.auto_control = auto_control;
    start.fill = mesh_fill;
    start.weight_kind = live_weight_kind;
    start.ddm_pane = live_ddm_pane;
    start.weights_shown = weights_shown;
    start.ideal_shown = live_ideal_shown;

    // One pose at a time, as the sweeps make them: a long chain's poses are
    // never all kept at once. The panes' methods as the viewer starts (demo,
    // lbs, dqs and cor): the other kinds of weights, ddm and the ideal (W, D, I) are left to the
    // same view. The box takes in the bones and the skin points alone, so
    // nothing is measured.
    ViewBox box = EMPTY_VIEW_BOX;
    Placement placement;
    visit_reachable_poses([&](const Pose &pose) {
        placement.bones = pose.bones;
        for (int p = 0; p < LIVE_PANES; p++) {
            place_pose(live_pane_method(p), pose, bind, &placement.points);
            take_in_placement(&box, placement);
        }
    });
    int x, y, w, h;
    live_pane_rect(0, width, height, &x, &y, &w, &h);
    start.view = fit_view_to_box(box, w, h);
    reset_viewer();
}

// The start again.
void reset_viewer(void)
{
    back_to_start();
    show_bones = start.show_bones;
    show_ribs = start.show_ribs;
    auto_control = start.auto_control;
    mesh_fill = start.fill;
    live_weight_kind = start.weight_kind;
    live_ddm_pane = start.ddm_pane;
    weights_shown = start.weights_shown;
    live_ideal_shown = start.ideal_shown;
    auto_speeds.assign(live_figure.bones.size(), 0.0f);
    joint_limit_on = 1;
    view_scale = start.view.scale;
    view_x = start.view.x;
    view_y = start.view.y;
}

// The bone as the keys select it.
void select_live_bone(int index)
{
    selected_index = index;
    selected_bone = &live_figure.bones[index];
}

// Keys 5 to 9 as the demo reads 1 to 4, held, the lowest first; then Tab.
static void select_by_keys(int held_before)
{
    int count = (int)live_figure.bones.size();
    if (!held_before) {
        for (int i = BONE_COUNT; i < LIVE_BONE_KEYS && i < count; i++) {
            if (i_key_down(SCAN_1 + i)) {
                select_live_bone(i);
                break;
            }
        }
    }
    if (key_pressed_once(SCAN_TAB)) {
        int back = i_key_down(SCAN_LSHIFT) || i_key_down(SCAN_RSHIFT);
        select_live_bone((selected_index + (back ? count - 1 : 1)) % count);
    }
}

// The demo's update, with the viewer's keys between the keyboard and the
// automatic step, so that R stops automatic control in the same update.
int live_update(void)
{
    int index = selected_index;
    handle_input();
    // The demo's keys 1 to 4 select past a shorter chain's end: undone.
    if (selected_index >= (int)live_figure.bones.size())
        select_live_bone(index);
    int demo_key_held = 0;
    for (int i = 0; i < BONE_COUNT; i++)
        demo_key_held |= i_key_down(SCAN_1 + i);
    select_by_keys(demo_key_held);
    if (key_pressed_once(SCAN_L))
        joint_limit_on = !joint_limit_on;
    if (key_pressed_once(SCAN_R))
        reset_viewer();
    if (key_pressed_once(SCAN_P))
        snapshot_due = 1;
    if (key_pressed_once(SCAN_M)) {
        mesh_fill = (MeshFill)((mesh_fill + 1) % FILL_COUNT);
        if (mesh_fill == FILL_SPRITE && !fill_sprite)
            mesh_fill = FILL_NONE;  // the sprite's step only where the figure has one
    }
    if (key_pressed_once(SCAN_W)) {
        // The next kind the figure has; the zones always.
        do
            live_weight_kind = (WeightKind)((live_weight_kind + 1) % WEIGHT_KIND_COUNT);
        while (!weight_kind_available(live_weight_kind, bind));
    }
    if (key_pressed_once(SCAN_D))
        live_ddm_pane = !live_ddm_pane;
    if (key_pressed_once(SCAN_H))
        weights_shown = !weights_shown;
    if (key_pressed_once(SCAN_I))
        live_ideal_shown = !live_ideal_shown;
    if (auto_control)
        auto_step_chain(auto_speeds.data(), (int)auto_speeds.size());
    return !i_key_down(SCAN_ESC);
}

// P's request, taken once.
int take_snapshot_request(void)
{
    int due = snapshot_due;
    snapshot_due = 0;
    return due;
}

// The ideal's outline of the pose, solved again only when a bone has moved:
// its iterations cost far more than the panes' placements.
static void place_live_ideal(const Pose &pose)
{
    if (!bind.arap_error.empty()) {
        live_ideal.clear();
        return;
    }
    std::vector<float> bones;
    bones.reserve(4 * pose.bones.size());
    for (const Bone &b : pose.bones)
        bones.insert(bones.end(), {b.x, b.y, b.dx, b.dy});
    if (bones == ideal_bones)
        return;
    std::vector<PlacedPoint> placed;
    std::vector<PlanePoint> vertices;
    place_ideal(pose, bind, &placed, &vertices);
    live_ideal = outline_of(placed);
    ideal_bones.swap(bones);
}

// One placement per method of the pose as it stands.
// The mesh is placed only while a fill shows it, and measured only while
// the label shows its measures: the weight fill takes the place of both.
void place_live_frame(void)
{
    Pose pose = capture_pose(live_figure, "live", 0, -1, 0);
    MeshWork work = weights_shown ? MESH_PLACED : mesh_fill != FILL_NONE ? MESH_MEASURED : MESH_SKIPPED;
    for (int p = 0; p < LIVE_PANES; p++)
        place_and_measure(live_pane_method(p), pose, bind, &live_placements[p], work);
    if (live_ideal_shown)
        place_live_ideal(pose);
}

// Pixel distance from (px, py) to the segment a..b.
static double distance_to_segment(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return hypot(px - ax - t * dx, py - ay - t * dy);
}

// The pane under the pixel, then the nearest of its placement's bones as
// the view draws them.
int live_bone_at(int px, int py, int width, int height)
{
    for (int m = 0; m < LIVE_PANES; m++) {
        int x, y, w, h;
        live_pane_rect(m, width, height, &x, &y, &w, &h);
        if (px < x || px >= x + w || py < y || py >= y + h)
            continue;
        int best = -1;
        double best_distance = LIVE_PICK_RADIUS;
        const std::vector<Bone> &bones = live_placements[m].bones;
        for (size_t b = 0; b < bones.size(); b++) {
            const Bone &bone = bones[b];
            double ax = x + view_x + view_scale * bone.x, ay = y + view_y + view_scale * bone.y;
            double bx = ax + view_scale * bone.dx, by = ay + view_scale * bone.dy;
            double d = distance_to_segment(px, py, ax, ay, bx, by);
            if (d <= best_distance) {
                best_distance = d;
                best = (int)b;
            }
        }
        return best;
    }
    return -1;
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

// The selection, the joint that turns, its angle, how far it has turned
// since the start, and the switches.
void live_status_text(char line[LIVE_STATUS_SIZE])
{
    float angle = selected_bone->joint_angle[joint_side];
    double turned = wrap_degrees((double)angle - start.pose.bones[selected_index].joint_angle[joint_side]);
    // Joint K lies between bones K and K + 1: bone K's end, bone K + 1's start.
    int bones = (int)live_figure.bones.size(), joint = selected_index + joint_side;
    char turns[32];
    if (joint >= 1 && joint < bones)
        snprintf(turns, sizeof turns, "turns at joint %d", joint);
    else
        snprintf(turns, sizeof turns, "turns at no joint (chain end)");
    char kind[40] = "";
    if (live_weight_kind != WEIGHTS_ZONES)
        snprintf(kind, sizeof kind, "  %s weights%s", weight_kind_names[live_weight_kind],
                 *live_kind_error(live_weight_kind) ? " not solved" : "");
    const char *ideal = !live_ideal_shown ? "" : *live_ideal_error() ? "  ideal not solved" : "  ideal";
    snprintf(line, LIVE_STATUS_SIZE, "bone %d of %d  %s  angle %.1f  bend from start %+.1f  auto %s%s%s%s%s%s%s%s",
             selected_index + 1, bones, turns, angle, turned, auto_control ? "on" : "off",
             joint_limit_on ? "" : "  limit off", mesh_fill == FILL_NONE || weights_shown ? "" : "  fill ",
             mesh_fill == FILL_NONE || weights_shown ? "" : fill_names[mesh_fill], kind,
             live_ddm_pane ? "  ddm" : "", weights_shown ? "  weights" : "", ideal);
}

// The demo's state and the status line, each compared with what the last
// frame showed.
int live_frame_changed(char shown[LIVE_STATUS_SIZE])
{
    int changed = frame_state_changed(0);
    char line[LIVE_STATUS_SIZE];
    live_status_text(line);
    if (strcmp(line, shown) != 0) {
        memcpy(shown, line, sizeof line);
        changed = 1;
    }
    return changed;
}
