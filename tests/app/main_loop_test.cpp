// One pass of the main loop on a fake screen: the updates owed by the
// counter, the frame drawn with their number, and the stop on ESC.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "app/demo.h"
#include "control/autopilot.h"
#include "control/keyboard.h"
#include "draw/skin_draw.h"
#include "draw/status.h"
#include "draw/view.h"
#include "model/bones.h"
#include "model/skin.h"
#include "platform/i_system.h"
#include "support/demo_state.h"

namespace {

const int W = 320, H = 200;
const int MARKER = 7;  // a colour the demo never draws with
const unsigned SEED = 12345;

// Keys held through every update: they move the view and bend the figure, so
// each update leaves a trace.
const std::vector<int> MOVING_KEYS = {KEY_RIGHT, KEY_PGDN};

// Everything an update can change.
std::vector<double> snapshot()
{
    std::vector<double> values = {view_scale, view_x, view_y, (double)selected_index,
                                  (double)joint_side, (double)show_bones, (double)show_ribs};
    for (const Bone &bone : bone_table)
        values.insert(values.end(), {bone.x, bone.y, bone.dx, bone.dy, bone.joint_angle[0], bone.joint_angle[1]});
    for (float speed : auto_speed)
        values.push_back(speed);
    for (const SkinPoint &point : skin_table)
        values.insert(values.end(), {point.base_x, point.base_y, point.off_x, point.off_y});
    return values;
}

void start(int show, int automatic)
{
    reset_demo_state(W, H);
    show_bones = show;
    auto_control = automatic;
    srandom(SEED);
}

// The updates a pass should run, done by hand with the keys held.
void run_updates_by_hand(int count, const std::vector<int> &keys)
{
    HeldKeys held(keys);
    for (int i = 0; i < count; i++) {
        handle_input();
        if (auto_control)
            auto_step();
    }
}

// The frame for the current state and an update count, copied out.
BITMAP *frame_for(int updates)
{
    clear_bitmap(back_buffer);
    if (show_bones)
        draw_bones();
    draw_skin();
    draw_status(updates);
    BITMAP *frame = create_bitmap(W, H);
    blit(back_buffer, frame, 0, 0, 0, 0, W, H);
    return frame;
}

// What the vsync hook saw: the back buffer and the screen against the
// expected frame.
BITMAP *frame_expected_at_vsync = nullptr;
std::string back_buffer_at_vsync, screen_at_vsync;

void look_at_vsync()
{
    back_buffer_at_vsync = bitmap_difference(back_buffer, frame_expected_at_vsync);
    screen_at_vsync = bitmap_difference(screen, frame_expected_at_vsync);
}

TEST(RunPass, OneUpdatePerTickOwedThenOneFrame)
{
    struct Row {
        const char *name;
        int last_tick, count;
        int updates;
        int show_bones, automatic;
    };
    const Row rows[] = {
        {"no tick owed", 100, 100, 0, 1, 0},
        {"one tick", 100, 101, 1, 1, 0},
        {"three ticks", 100, 103, 3, 1, 0},
        {"across zero", -2, 2, 4, 1, 0},
        {"counter behind last_tick", 100, 90, 0, 1, 0},
        {"bones hidden", 100, 101, 1, 0, 0},
        {"bones hidden, no tick owed", 7, 7, 0, 0, 0},
        {"automatic control", 100, 105, 5, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        start(row.show_bones, row.automatic);
        run_updates_by_hand(row.updates, MOVING_KEYS);
        std::vector<double> want = snapshot();
        BITMAP *frame = frame_for(row.updates);

        start(row.show_bones, row.automatic);
        FakeScreen fake(W, H);
        clear_to_color(screen, MARKER);
        frame_expected_at_vsync = frame;
        back_buffer_at_vsync = "no vsync";
        FakeScreen::on_vsync = look_at_vsync;
        last_tick = row.last_tick;
        retrace_count = row.count;
        int result;
        {
            HeldKeys held(MOVING_KEYS);
            result = run_pass();
        }

        EXPECT_EQ(result, 1);
        EXPECT_EQ(last_tick, row.last_tick + row.updates);
        EXPECT_EQ(snapshot(), want);
        EXPECT_EQ(FakeScreen::vsync_calls, 1);
        // Drawn and shown before the wait.
        EXPECT_EQ(back_buffer_at_vsync, "");
        EXPECT_EQ(screen_at_vsync, "");
        EXPECT_EQ(bitmap_difference(back_buffer, frame), "");
        EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
        if (!row.show_bones)
            EXPECT_EQ(count_colour(screen, COLOUR_GREEN), 0);
        destroy_bitmap(frame);
        retrace_count = 0;
    }
}

// ESC, or the window's close button, ends the pass in the update that sees
// it, before anything is drawn; a pass without updates never looks.
TEST(RunPass, StopsAtTheFirstUpdateThatSeesEsc)
{
    struct Row {
        const char *name;
        bool esc_key, close_button;
        int automatic;
        int last_tick, count;
        bool stops;
    };
    const Row rows[] = {
        {"ESC, five ticks owed", true, false, 0, 100, 105, true},
        {"close button, five ticks owed", false, true, 0, 100, 105, true},
        {"ESC under automatic control", true, false, 1, 100, 103, true},
        {"ESC, no tick owed", true, false, 0, 100, 100, false},
        {"close button, no tick owed", false, true, 0, 100, 100, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<int> keys = MOVING_KEYS;
        if (row.esc_key)
            keys.push_back(KEY_ESC);
        int updates = row.stops ? 1 : 0;
        start(1, row.automatic);
        run_updates_by_hand(updates, keys);
        std::vector<double> want = snapshot();
        BITMAP *frame = frame_for(0);

        start(1, row.automatic);
        FakeScreen fake(W, H);
        clear_to_color(screen, MARKER);
        clear_to_color(back_buffer, MARKER);
        i_close_requested = row.close_button;
        last_tick = row.last_tick;
        retrace_count = row.count;
        int result;
        {
            HeldKeys held(keys);
            result = run_pass();
        }

        EXPECT_EQ(result, row.stops ? 0 : 1);
        EXPECT_EQ(last_tick, row.last_tick + updates);
        EXPECT_EQ(snapshot(), want);
        if (row.stops) {
            EXPECT_EQ(FakeScreen::vsync_calls, 0);
            EXPECT_EQ(count_colour(screen, MARKER), W * H);
            EXPECT_EQ(count_colour(back_buffer, MARKER), W * H);  // left as it was
        } else {
            EXPECT_EQ(FakeScreen::vsync_calls, 1);
            EXPECT_EQ(bitmap_difference(screen, frame), "");
        }
        destroy_bitmap(frame);
        i_close_requested = 0;
        retrace_count = 0;
    }
}

}  // namespace
