// One pass of the main loop on a fake screen: the updates owed by the
// counter, the frame drawn with their number, and the stop on ESC.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <random>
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
    std::vector<double> values = {
        view_scale,         view_x,           view_y, (double)selected_index, (double)joint_side,
        (double)show_bones, (double)show_ribs};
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

// -- the frames a pass leaves undrawn, and the spans it draws in ------------

// The back buffer against the full-frame path, the frame drawn with this
// count.
std::string against_full_frame(int updates)
{
    return ::against_full_frame([updates] { draw_frame(updates); });
}

// A pass after one more tick with these keys held; returns its update count.
int pass_with(const std::vector<int> &keys, int ticks = 1)
{
    HeldKeys held(keys);
    retrace_count += ticks;
    int before = last_tick;
    EXPECT_EQ(run_pass(), 1);
    return last_tick - before;
}

// A pixel the last frame drew in (the first of the skin's colour), and one
// the pass must leave alone when it draws nothing: on the screen and in the
// back buffer.
struct Planted {
    int x, y;
};

Planted plant_markers()
{
    auto skin = pixels_of_colour(back_buffer, COLOUR_MAGENTA);
    EXPECT_FALSE(skin.empty());
    Planted at = {skin[0].first, skin[0].second};
    putpixel(screen, at.x, at.y, MARKER);
    putpixel(back_buffer, at.x, at.y, MARKER);
    return at;
}

// After a key is let go, passes find nothing new: nothing is cleared, drawn,
// compared or sent (markers put where the last frame drew stay, on the
// screen and in the back buffer). The next key shows in its first update.
TEST(RunPass, NothingNewNothingDrawnUntilTheNextKey)
{
    start(1, 0);
    FakeScreen fake(W, H);
    retrace_count = last_tick = 100;
    for (int i = 0; i < 5; i++)
        pass_with({KEY_PGDN});
    // The release itself: the update sees no key, the figure stays.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE("idle pass " + std::to_string(i));
        Planted at = plant_markers();
        pass_with({});
        EXPECT_EQ(getpixel(screen, at.x, at.y), MARKER) << "compared and sent";
        EXPECT_EQ(getpixel(back_buffer, at.x, at.y), MARKER) << "cleared and drawn";
        putpixel(screen, at.x, at.y, COLOUR_MAGENTA);
        putpixel(back_buffer, at.x, at.y, COLOUR_MAGENTA);
    }
    plant_markers();
    int updates = pass_with({KEY_F2});
    EXPECT_EQ(show_bones, 0);
    EXPECT_EQ(against_full_frame(updates), "");
    EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
    EXPECT_EQ(count_colour(screen, COLOUR_GREEN), 0) << "the bones still show";
    retrace_count = 0;
}

// Every key that changes what a frame shows redraws it in the pass that sees
// it, after passes that drew nothing; under automatic control every pass
// redraws.
TEST(RunPass, EveryToggleAndMoveRedraws)
{
    struct Row {
        const char *name;
        std::vector<int> keys;
    };
    const Row rows[] = {
        {"F1: the joint side", {KEY_F1}},    {"F2: the bones", {KEY_F2}},   {"F3: the ribs", {KEY_F3}},
        {"F4: automatic control", {KEY_F4}}, {"2: the selection", {KEY_2}}, {"a move", {KEY_LEFT}},
        {"a zoom", {KEY_MINUS_PAD}},         {"a turn", {KEY_PGUP}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        start(1, 0);
        FakeScreen fake(W, H);
        retrace_count = last_tick = 100;
        pass_with({});
        pass_with({});  // draws nothing
        BITMAP *idle = create_bitmap(W, H);
        blit(screen, idle, 0, 0, 0, 0, W, H);
        int updates = pass_with(row.keys);
        EXPECT_FALSE(same_pixels(screen, idle)) << "the key's pass drew nothing new";
        EXPECT_EQ(against_full_frame(updates), "");
        EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
        if (auto_control) {
            for (int i = 0; i < 3; i++) {
                blit(screen, idle, 0, 0, 0, 0, W, H);
                pass_with({});
                EXPECT_FALSE(same_pixels(screen, idle)) << "automatic control stood still";
            }
        }
        destroy_bitmap(idle);
        retrace_count = 0;
    }
}

// Over a long random run of keys, zoom, automatic control and idle spells,
// the back buffer and the screen hold after every pass exactly the frame the
// full path (a whole clear, then the drawing) gives for the same state.
TEST(RunPass, SpansPathEqualsTheFullFrameOverALongRandomRun)
{
    const int MIN_UPDATES = 2000;
    const std::vector<int> KEYS = {KEY_PGDN,     KEY_PGUP,      KEY_LEFT,   KEY_RIGHT,    KEY_UP, KEY_DOWN,
                                   KEY_PLUS_PAD, KEY_MINUS_PAD, KEY_LSHIFT, KEY_LCONTROL, KEY_F1, KEY_F2,
                                   KEY_F3,       KEY_F4,        KEY_1,      KEY_2,        KEY_3,  KEY_4};
    const std::pair<int, int> sizes[] = {{320, 200}, {640, 480}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        reset_demo_state(w, h);
        srandom(SEED);
        FakeScreen fake(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                putpixel(screen, x, y, (x * 3 + y) & 0xff);
        std::mt19937 chance(SEED);
        retrace_count = last_tick = 100;
        std::vector<int> held;
        int updates = 0, passes = 0, toggles = 0;
        while (updates < MIN_UPDATES) {
            // A new set of keys every few passes, none at all a third of the time.
            if (chance() % 6 == 0) {
                held.clear();
                if (chance() % 3)
                    for (int k = 0, n = 1 + chance() % 3; k < n; k++)
                        held.push_back(KEYS[chance() % KEYS.size()]);
            }
            for (int code : held)
                toggles += code == KEY_F4;
            // Now and then a pass comes early (no update) or late (two or three).
            int ticks = chance() % 10 ? 1 : chance() % 4;
            int count = pass_with(held, ticks);
            updates += count;
            passes++;
            std::string full = against_full_frame(count);
            if (!full.empty() || !same_pixels(screen, back_buffer)) {
                ADD_FAILURE() << "pass " << passes << " (" << updates << " updates): " << full << " / "
                              << bitmap_difference(screen, back_buffer);
                break;
            }
        }
        EXPECT_GT(toggles, 0) << "automatic control never came on";
        retrace_count = 0;
    }
}

}  // namespace
