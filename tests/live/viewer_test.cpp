// The viewer's passes on a memory screen: nothing drawn while nothing
// changes, and over a long random run the frame drawn in spans is the frame
// the full path (a whole clear, then the drawing) gives.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include <allegro.h>

#include "app/demo.h"
#include "control/keyboard.h"
#include "draw/view.h"
#include "figure/figure.h"
#include "live/viewer.h"
#include "support/demo_state.h"

namespace {

const int W = 640, H = 480;
const unsigned SEED = 2024;

int pass_with(const std::vector<int> &keys, int ticks = 1)
{
    HeldKeys held(keys);
    retrace_count += ticks;
    int before = last_tick;
    EXPECT_EQ(run_live_pass(), 1);
    return last_tick - before;
}

struct ViewerPasses : testing::Test {
    void SetUp() override
    {
        reset_demo_state(W, H);
        fake = new FakeScreen(W, H);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                putpixel(screen, x, y, (x + 5 * y) & 0xff);
        init_viewer(demo_figure_data());
        srandom(SEED);
        retrace_count = last_tick = 100;
    }
    void TearDown() override
    {
        delete fake;
        retrace_count = 0;
    }
    FakeScreen *fake = nullptr;
};

// The first frame replaces whatever the screen held; once a turn is let go
// the passes send nothing (a marker on the screen stays), and L, which only
// the status line shows, redraws at once.
TEST_F(ViewerPasses, IdleAfterAKeyAndTheNextKeyAtOnce)
{
    pass_with({});
    EXPECT_EQ(against_full_frame(draw_live_frame), "");
    EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
    for (int i = 0; i < 3; i++)
        pass_with({KEY_PGDN});
    pass_with({});
    const int x = LIVE_STATUS_X + 1, y = LIVE_STATUS_Y + 1;  // within the status line's text
    putpixel(screen, x, y, 3);
    for (int i = 0; i < 3; i++)
        pass_with({});
    EXPECT_EQ(getpixel(screen, x, y), 3) << "an idle pass compared or sent";
    putpixel(screen, x, y, getpixel(back_buffer, x, y));

    BITMAP *idle = create_bitmap(W, H);
    blit(screen, idle, 0, 0, 0, 0, W, H);
    pass_with({KEY_L});
    EXPECT_FALSE(same_pixels(screen, idle)) << "the limit's change drew nothing";
    EXPECT_EQ(against_full_frame(draw_live_frame), "");
    EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
    destroy_bitmap(idle);
}

TEST_F(ViewerPasses, SpansPathEqualsTheFullFrameOverALongRandomRun)
{
    const int MIN_UPDATES = 2000;
    const std::vector<int> KEYS = {KEY_PGDN,     KEY_PGUP,      KEY_LEFT,   KEY_RIGHT,    KEY_UP, KEY_DOWN,
                                   KEY_PLUS_PAD, KEY_MINUS_PAD, KEY_LSHIFT, KEY_LCONTROL, KEY_F1, KEY_F2,
                                   KEY_F3,       KEY_F4,        KEY_1,      KEY_2,        KEY_3,  KEY_4,
                                   KEY_L,        KEY_R,         KEY_M,      KEY_W,        KEY_D,  KEY_H};
    std::mt19937 chance(SEED);
    std::vector<int> held;
    int updates = 0, passes = 0;
    while (updates < MIN_UPDATES) {
        if (chance() % 6 == 0) {
            held.clear();
            if (chance() % 3)
                for (int k = 0, n = 1 + chance() % 3; k < n; k++)
                    held.push_back(KEYS[chance() % KEYS.size()]);
        }
        updates += pass_with(held, chance() % 10 ? 1 : chance() % 4);
        passes++;
        std::string full = against_full_frame(draw_live_frame);
        if (!full.empty() || !same_pixels(screen, back_buffer)) {
            ADD_FAILURE() << "pass " << passes << " (" << updates << " updates): " << full << " / "
                          << bitmap_difference(screen, back_buffer);
            break;
        }
    }
}

}  // namespace
