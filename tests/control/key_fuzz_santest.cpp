// Random key states for 200,000 updates, with extreme zooms and far-off
// origins, automatic control switching on and off, and a frame drawn every
// other update. Built with AddressSanitizer and UndefinedBehaviorSanitizer:
// any report aborts the run. The back buffer sits inside a larger bitmap whose
// border must come through untouched.

#include <gtest/gtest.h>
#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <chrono>
#include <random>
#include <vector>

#include "control/autopilot.h"
#include "control/keyboard.h"
#include "draw/skin_draw.h"
#include "draw/status.h"
#include "draw/view.h"
#include "model/bones.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

const int WIDTH = 320, HEIGHT = 200;
const int GUARD = 32;     // border width around the back buffer
const int SENTINEL = 13;  // a colour the demo never draws
const int UPDATES = 200000;

// Every library key the platform layer reads, twins included ...
const int BOUND_KEYS[] = {
    KEY_ESC,  KEY_1,     KEY_2,     KEY_3,     KEY_4,        KEY_LCONTROL, KEY_RCONTROL, KEY_LSHIFT, KEY_RSHIFT,
    KEY_F1,   KEY_F2,    KEY_F3,    KEY_F4,    KEY_UP,       KEY_8_PAD,    KEY_PGUP,     KEY_9_PAD,  KEY_MINUS_PAD,
    KEY_LEFT, KEY_4_PAD, KEY_RIGHT, KEY_6_PAD, KEY_PLUS_PAD, KEY_DOWN,     KEY_2_PAD,    KEY_PGDN,   KEY_3_PAD,
};
// ... and some it does not.
const int UNBOUND_KEYS[] = {KEY_A,     KEY_5,     KEY_0,    KEY_5_PAD, KEY_7_PAD, KEY_F5,
                            KEY_ENTER, KEY_SPACE, KEY_HOME, KEY_ALT,   KEY_MINUS, KEY_CAPSLOCK};

// Keys that move the view, for the long Ctrl+Shift stretches.
const int VIEW_KEYS[] = {KEY_MINUS_PAD, KEY_PLUS_PAD, KEY_LEFT,  KEY_4_PAD, KEY_RIGHT,
                         KEY_6_PAD,     KEY_UP,       KEY_8_PAD, KEY_DOWN,  KEY_2_PAD};

const float EXTREME_SCALES[] = {1e30f,       -1e30f, 1e-30f, -1e-30f, FLT_MAX,    -FLT_MAX,
                                FLT_MIN / 4, 0.0f,   1e6f,   -1e6f,   16.842106f, -3.0f};
const float EXTREME_ORIGINS[] = {1e30f,     -1e30f,   FLT_MAX, -FLT_MAX, 1e9f,   -1e9f,
                                 -16384.5f, 16385.0f, 0.0f,    94.1f,    160.0f, -40.0f};

// Pixels of the border around (GUARD, GUARD, WIDTH, HEIGHT) that lost the sentinel.
int spoiled_border(BITMAP *outer)
{
    int spoiled = 0;
    for (int y = 0; y < outer->h; y++) {
        bool inner_row = y >= GUARD && y < GUARD + HEIGHT;
        for (int x = 0; x < outer->w; x++) {
            if (inner_row && x >= GUARD && x < GUARD + WIDTH)
                continue;
            if (outer->line[y][x] != SENTINEL)
                spoiled++;
        }
    }
    return spoiled;
}

// back_buffer inside a sentinel border for the life of the object; the
// demo's own buffer comes back afterwards, also when an assertion ends the
// test early.
struct GuardedBuffer {
    GuardedBuffer()
    {
        own = back_buffer;
        outer = create_bitmap(WIDTH + 2 * GUARD, HEIGHT + 2 * GUARD);
        clear_to_color(outer, SENTINEL);
        inner = create_sub_bitmap(outer, GUARD, GUARD, WIDTH, HEIGHT);
        back_buffer = inner;
    }
    ~GuardedBuffer()
    {
        back_buffer = own;
        destroy_bitmap(inner);
        destroy_bitmap(outer);
        for (int i = 0; i < KEY_MAX; i++)
            key[i] = 0;
    }
    BITMAP *own, *outer, *inner;
};

template <size_t N> int pick(std::mt19937 &rng, const int (&from)[N])
{
    return from[rng() % N];
}

template <size_t N> float pick(std::mt19937 &rng, const float (&from)[N])
{
    return from[rng() % N];
}

TEST(KeyFuzz, RandomKeysAndExtremeViewsStayInsideTheBackBuffer)
{
    reset_demo_state(WIDTH, HEIGHT);  // makes its own back_buffer, so guard after it
    GuardedBuffer guarded;
    ASSERT_NE(guarded.inner, nullptr);
    BITMAP *outer = guarded.outer;

    std::vector<int> pool(std::begin(BOUND_KEYS), std::end(BOUND_KEYS));
    pool.insert(pool.end(), std::begin(UNBOUND_KEYS), std::end(UNBOUND_KEYS));
    std::mt19937 rng(4242);
    srandom(4242);

    const auto started = std::chrono::steady_clock::now();
    int update = 0, frames = 0, auto_updates = 0, extreme_frames = 0, figure_seen = 0;
    while (update < UPDATES) {
        const int length = 200 + (int)(rng() % 3000);
        const int mode = (int)(rng() % 4);
        std::vector<int> pinned;  // held for the whole stretch
        if (mode == 1) {
            // Ctrl+Shift for a long stretch: 1.0 per update, 2 pixels a move.
            pinned = {rng() % 2 ? KEY_LCONTROL : KEY_RCONTROL, rng() % 2 ? KEY_LSHIFT : KEY_RSHIFT,
                      pick(rng, VIEW_KEYS), pick(rng, VIEW_KEYS)};
        } else if (mode == 2) {
            view_scale = pick(rng, EXTREME_SCALES);
            view_x = pick(rng, EXTREME_ORIGINS);
            view_y = pick(rng, EXTREME_ORIGINS);
        } else if (mode == 3) {
            view_scale = 16.842106f;  // back where the figure can be seen
            view_x = 94.1f;
            view_y = 58.8f;
        }
        for (int code : pinned)
            key[code] = 1;
        const unsigned churn = mode == 0 ? 8 : 32;  // each key flips with chance 1/churn per update
        for (int n = 0; n < length && update < UPDATES; n++, update++) {
            for (int code : pool)
                if (rng() % churn == 0)
                    key[code] = !key[code];
            for (int code : pinned)
                key[code] = 1;

            handle_input();
            if (auto_control) {
                auto_step();
                auto_updates++;
            }

            if (update % 2 == 0) {
                clear_bitmap(back_buffer);
                draw_bones();
                draw_skin();
                const int counts[] = {0, 1, 3, INT_MAX, INT_MIN};
                draw_status(counts[rng() % 5]);
                frames++;
                if (!(fabsf(view_scale) < 1e4f && fabsf(view_x) < 1e5f && fabsf(view_y) < 1e5f))
                    extreme_frames++;
                if (frames % 500 == 0) {
                    ASSERT_EQ(spoiled_border(outer), 0) << "after update " << update;
                    if (show_ribs && count_colour(back_buffer, COLOUR_BLUE) > 0)
                        figure_seen++;
                }
            }
        }
        for (int code : pinned)
            key[code] = 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    EXPECT_EQ(spoiled_border(outer), 0);
    for (const Bone &bone : bone_table)
        for (float angle : bone.joint_angle)
            EXPECT_TRUE(angle > -180 && angle <= 180) << angle;
    // The run went where it was meant to.
    EXPECT_GT(auto_updates, UPDATES / 10);
    EXPECT_LT(auto_updates, UPDATES - UPDATES / 10);
    EXPECT_GT(extreme_frames, frames / 10);
    EXPECT_GT(figure_seen, 0);
    RecordProperty("seconds", std::to_string(seconds));
    printf("%d updates, %d frames (%d at extreme views), %d with automatic control: %.1f s\n", UPDATES, frames,
           extreme_frames, auto_updates, seconds);
}

}  // namespace
