// The viewer's switches on a memory screen: each of M, W, D, H and L shows,
// and R then gives the start frame again; W and D choose the panes'
// methods, D putting ddm in cor's pane; H fills each pane with the selected
// bone's weights, of the kind the pane's method uses, and labels them with
// the bone counted from 1; and another outline on the same chain is drawn
// anew, though no bone moved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <allegro.h>

#include "app/demo.h"
#include "draw/view.h"
#include "figure/figure.h"
#include "figure/pose.h"
#include "live/viewer.h"
#include "model/bones.h"
#include "skinning/skinning.h"
#include "weights/weight_fill.h"
#include "support/demo_state.h"

namespace {

const int W = 640, H = 480;

struct ViewerSwitches : testing::Test {
    void SetUp() override
    {
        reset_demo_state(W, H);
        fake = new FakeScreen(W, H);
        init_viewer(demo_figure_data());
        retrace_count = last_tick = 100;
    }
    void TearDown() override
    {
        reset_viewer();
        delete fake;
        retrace_count = 0;
    }
    // One pass with the keys held through its one update.
    void pass_with(const std::vector<int> &keys)
    {
        HeldKeys held(keys);
        retrace_count++;
        ASSERT_EQ(run_live_pass(), 1);
    }
    // A press: one pass held, one let go.
    void tap(const std::vector<int> &keys)
    {
        pass_with(keys);
        pass_with({});
    }
    FakeScreen *fake = nullptr;
};

// The screen as it stands.
BITMAP *copy_of_screen(void)
{
    BITMAP *copy = create_bitmap(W, H);
    blit(screen, copy, 0, 0, 0, 0, W, H);
    return copy;
}

TEST_F(ViewerSwitches, EachSwitchThenRGivesTheStartFrameAgain)
{
    struct Case {
        int key;
        const char *name;
    };
    const Case cases[] = {{KEY_M, "M"}, {KEY_W, "W"}, {KEY_D, "D"}, {KEY_H, "H"}, {KEY_L, "L"}};
    pass_with({});
    BITMAP *start = copy_of_screen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tap({c.key});
        EXPECT_FALSE(same_pixels(screen, start)) << "the switch shows nothing";
        // A turn on top, which R puts back too.
        for (int i = 0; i < 5; i++)
            pass_with({KEY_LCONTROL, KEY_PGDN});
        tap({KEY_R});
        EXPECT_EQ(bitmap_difference(screen, start), "");
    }
    destroy_bitmap(start);
}

TEST_F(ViewerSwitches, WAndDChooseThePanesMethods)
{
    struct Case {
        std::vector<int> keys;
        std::vector<std::string> panes;
    };
    const Case cases[] = {
        {{}, {"demo", "lbs", "dqs", "cor"}},
        {{KEY_W}, {"demo", "lbs-heat", "dqs-heat", "cor-heat"}},
        {{KEY_D}, {"demo", "lbs", "dqs", "ddm"}},
        {{KEY_W, KEY_D}, {"demo", "lbs-heat", "dqs-heat", "ddm-heat"}},
        {{KEY_D, KEY_D}, {"demo", "lbs", "dqs", "cor"}},
    };
    for (const Case &c : cases) {
        tap({KEY_R});
        for (int key : c.keys)
            tap({key});
        std::vector<std::string> shown;
        for (int p = 0; p < LIVE_PANES; p++) {
            char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE];
            label_placement(live_placements[p], nullptr, lines);
            shown.push_back(lines[0]);
        }
        EXPECT_EQ(shown, c.panes) << c.keys.size() << " keys";
    }
}

// Pixels of the pane in the weight fill's colours.
int weight_pixels(int pane)
{
    int x, y, w, h, count = 0;
    live_pane_rect(pane, W, H, &x, &y, &w, &h);
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) {
            int colour = getpixel(screen, i, j);
            count += colour >= COLOUR_WEIGHT_FIRST && colour < COLOUR_WEIGHT_FIRST + COLOUR_WEIGHT_COUNT;
        }
    return count;
}

TEST_F(ViewerSwitches, HShowsTheSelectedBonesWeightsOfThePanesKind)
{
    // The tables each kind of method takes, bound here afresh in the start pose.
    BindPose bind = bind_skin(&live_figure, capture_pose(live_figure, "start", 0, -1, 0));
    ASSERT_TRUE(bind.heat_error.empty()) << bind.heat_error;
    ASSERT_GT((bind.heat_weights - bind.zone_weights).cwiseAbs().maxCoeff(), 0.1);
    struct Case {
        bool heat;
        int bone_key, bone;  // the key that selects it; counted from 1
    };
    const Case cases[] = {{false, KEY_1, 1}, {false, KEY_3, 3}, {true, KEY_1, 1}, {true, KEY_3, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.heat ? "heat" : "zone") + " bone " + std::to_string(c.bone));
        tap({KEY_R});
        if (c.heat)
            tap({KEY_W});
        tap({c.bone_key});
        tap({KEY_H});
        ASSERT_EQ(selected_index, c.bone - 1);
        const std::string scale = "bone " + std::to_string(c.bone) + " weight: blue 0 to yellow 1";
        for (int p = 0; p < LIVE_PANES; p++) {
            const Placement &placement = live_placements[p];
            SCOPED_TRACE(method_names[placement.method]);
            char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE];
            label_placement(placement, nullptr, lines);
            EXPECT_EQ(std::string(lines[2]), scale);
            ASSERT_NE(placement.weights, nullptr);
            const WeightTable &want = heat_weighted(placement.method) ? bind.heat_weights : bind.zone_weights;
            EXPECT_EQ(heat_weighted(placement.method), c.heat && p > 0);
            EXPECT_EQ((*placement.weights - want).cwiseAbs().maxCoeff(), 0.0);
            EXPECT_GT(weight_pixels(p), 500);
        }
        // Another bone's weights fill the panes otherwise.
        BITMAP *shown = copy_of_screen();
        tap({c.bone == 1 ? KEY_2 : KEY_1});
        for (int p = 0; p < LIVE_PANES; p++) {
            int x, y, w, h;
            live_pane_rect(p, W, H, &x, &y, &w, &h);
            int differ = 0;
            for (int j = y + CELL_LABEL_H; j < y + h; j++)
                for (int i = x; i < x + w; i++)
                    differ += getpixel(screen, i, j) != getpixel(shown, i, j);
            EXPECT_GT(differ, 100) << "pane " << p;
        }
        destroy_bitmap(shown);
    }
}

// The same chain with another outline, every skin point half as far again
// from its axis point: nothing a key moves, yet the frame must be drawn anew.
TEST_F(ViewerSwitches, AnotherOutlineOnTheSameChainIsRedrawn)
{
    pass_with({});
    pass_with({});
    BITMAP *before = copy_of_screen();
    Pose other = capture_pose(live_figure, "other", 0, -1, 0);
    for (PosedPoint &point : other.skin) {
        point.off_x *= 1.5f;
        point.off_y *= 1.5f;
    }
    restore_pose(&live_figure, other);
    pass_with({});
    EXPECT_FALSE(same_pixels(screen, before)) << "the other outline was not drawn";
    EXPECT_EQ(against_full_frame(draw_live_frame), "");
    EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
    destroy_bitmap(before);
}

}  // namespace
