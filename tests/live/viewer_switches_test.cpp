// The viewer's switches on a memory screen: each of M, W, D, H, I and L
// shows, and R then gives the start frame again; W steps the panes through
// the kinds of weights and D puts ddm in cor's pane, the status line naming
// them; H fills each pane with the selected bone's weights, of the kind the
// pane's method uses, and labels them with the bone counted from 1; I draws
// the ideal's outline in grey under every pane, solved afresh once a bone
// moves; and another outline on the same chain is drawn anew, though no
// bone moved.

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
    const Case cases[] = {{KEY_M, "M"}, {KEY_W, "W"}, {KEY_D, "D"}, {KEY_H, "H"}, {KEY_I, "I"}, {KEY_L, "L"}};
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

// The demo's figure has no weights of its own: W goes from the dist
// weights back to the zones. (A figure with them: viewer_fill_test.)
TEST_F(ViewerSwitches, WAndDChooseThePanesMethodsAndTheStatusLineNamesThem)
{
    struct Case {
        std::vector<int> keys;
        std::vector<std::string> panes;
        const char *status_end;
    };
    const int W_ = KEY_W;
    const Case cases[] = {
        {{}, {"demo", "lbs", "dqs", "cor"}, "auto off"},
        {{W_}, {"demo", "lbs-heat", "dqs-heat", "cor-heat"}, "auto off  heat weights"},
        {{W_, W_}, {"demo", "lbs-bbw", "dqs-bbw", "cor-bbw"}, "auto off  bbw weights"},
        {{W_, W_, W_}, {"demo", "lbs-dist", "dqs-dist", "cor-dist"}, "auto off  dist weights"},
        {{W_, W_, W_, W_}, {"demo", "lbs", "dqs", "cor"}, "auto off"},
        {{KEY_D}, {"demo", "lbs", "dqs", "ddm"}, "auto off  ddm"},
        {{W_, KEY_D}, {"demo", "lbs-heat", "dqs-heat", "ddm-heat"}, "auto off  heat weights  ddm"},
        {{W_, W_, KEY_D}, {"demo", "lbs-bbw", "dqs-bbw", "ddm-bbw"}, "auto off  bbw weights  ddm"},
        {{KEY_D, W_, W_, W_}, {"demo", "lbs-dist", "dqs-dist", "ddm-dist"}, "auto off  dist weights  ddm"},
        {{KEY_D, KEY_D}, {"demo", "lbs", "dqs", "cor"}, "auto off"},
        {{W_, W_, KEY_I}, {"demo", "lbs-bbw", "dqs-bbw", "cor-bbw"}, "auto off  bbw weights  ideal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status_end);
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
        char line[LIVE_STATUS_SIZE];
        live_status_text(line);
        std::string status = line, end = c.status_end;
        ASSERT_GE(status.size(), end.size());
        EXPECT_EQ(status.substr(status.size() - end.size()), end) << status;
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
    // Every kind unlike the zones, so that the wrong table shows.
    const BindPose &bind = live_bind();
    ASSERT_TRUE(bind.heat_error.empty()) << bind.heat_error;
    ASSERT_TRUE(bind.bbw_error.empty()) << bind.bbw_error;
    for (WeightKind kind : {WEIGHTS_HEAT, WEIGHTS_BBW, WEIGHTS_DIST})
        ASSERT_GT((weight_table(bind, kind) - bind.zone_weights).cwiseAbs().maxCoeff(), 0.1) << kind;
    struct Case {
        WeightKind kind;     // W pressed this many times
        int bone_key, bone;  // the key that selects it; counted from 1
    };
    const Case cases[] = {{WEIGHTS_ZONES, KEY_1, 1}, {WEIGHTS_ZONES, KEY_3, 3}, {WEIGHTS_HEAT, KEY_1, 1},
                          {WEIGHTS_HEAT, KEY_3, 3},  {WEIGHTS_BBW, KEY_3, 3},   {WEIGHTS_DIST, KEY_1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(weight_kind_names[c.kind]) + " bone " + std::to_string(c.bone));
        tap({KEY_R});
        for (int press = 0; press < c.kind; press++)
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
            WeightKind kind = p > 0 ? c.kind : WEIGHTS_ZONES;  // the demo's own placement keeps its zones
            EXPECT_EQ(weights_of(placement.method), kind);
            EXPECT_EQ((*placement.weights - weight_table(bind, kind)).cwiseAbs().maxCoeff(), 0.0);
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

// Pixels of the pane, its frame left out, in the ideal's grey.
int ideal_pixels(int pane)
{
    int x, y, w, h, count = 0;
    live_pane_rect(pane, W, H, &x, &y, &w, &h);
    for (int j = y + 1; j < y + h - 1; j++)
        for (int i = x + 1; i < x + w - 1; i++)
            count += getpixel(screen, i, j) == COLOUR_IDEAL;
    return count;
}

// An outline's coordinates, x and y point by point, to compare.
std::vector<double> coordinates(const Outline &outline)
{
    std::vector<double> xy;
    for (const PlanePoint &p : outline)
        xy.insert(xy.end(), {p.x(), p.y()});
    return xy;
}

// The ideal's outline of the pose as it stands, solved here afresh.
std::vector<double> ideal_now(void)
{
    std::vector<PlacedPoint> placed;
    std::vector<PlanePoint> vertices;
    place_ideal(capture_pose(live_figure, "now", 0, -1, 0), live_bind(), &placed, &vertices);
    return coordinates(outline_of(placed));
}

// At the limit, where the ideal and the methods part: I draws the ideal's
// outline in grey under every pane's figure, every point of it drawn on; a
// turn solves it again; I again takes it away.
TEST_F(ViewerSwitches, IDrawsTheIdealsOutlineUnderEveryPane)
{
    ASSERT_TRUE(live_bind().arap_error.empty()) << live_bind().arap_error;
    for (int i = 0; i < 40; i++)
        pass_with({KEY_LCONTROL, KEY_PGDN});
    for (int p = 0; p < LIVE_PANES; p++)
        EXPECT_EQ(ideal_pixels(p), 0) << "pane " << p;
    tap({KEY_I});
    for (int turn = 0; turn < 2; turn++) {
        SCOPED_TRACE(turn ? "after a turn" : "at the limit");
        ASSERT_EQ(coordinates(live_ideal), ideal_now());
        for (int p = 0; p < LIVE_PANES; p++) {
            SCOPED_TRACE("pane " + std::to_string(p));
            EXPECT_GT(ideal_pixels(p), 20);  // most of it lies under the figure's own outline
            int x, y, w, h, bare = 0;
            live_pane_rect(p, W, H, &x, &y, &w, &h);
            for (const PlanePoint &point : live_ideal)
                bare += getpixel(screen, x + (int)(view_x + view_scale * point.x()),
                                 y + (int)(view_y + view_scale * point.y())) == COLOUR_WHITE;
            EXPECT_EQ(bare, 0);
        }
        std::vector<double> before = coordinates(live_ideal);
        for (int i = 0; i < 5; i++)
            pass_with({KEY_LCONTROL, KEY_PGUP});
        ASSERT_NE(coordinates(live_ideal), before);
    }
    tap({KEY_I});
    for (int p = 0; p < LIVE_PANES; p++)
        EXPECT_EQ(ideal_pixels(p), 0) << "pane " << p;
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
