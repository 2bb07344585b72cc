// The viewer's fills: M goes through none, distortion and checker (and the
// sprite, for a figure with one) and R puts none back; W goes on past the
// dist weights to a figure's own where it has them; and with the checker on, a turn at a joint changes the
// frame where the skin moved, and nowhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/view.h"
#include "figure/figure.h"
#include "live/viewer.h"
#include "mesh/mesh_fill.h"
#include "model/rotate.h"
#include "platform/i_system.h"
#include "support/demo_state.h"
#include "support/own_strip.h"

namespace {

const int W = 1280, H = 720;

// The frame as the viewer draws it now, into a cleared back buffer.
std::vector<int> draw_frame_pixels()
{
    clear_bitmap(back_buffer);
    draw_live_frame();
    std::vector<int> pixels(W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            pixels[y * W + x] = getpixel(back_buffer, x, y);
    return pixels;
}

// The frame pixels of each triangle of every pane that moved between two
// placements of the figure, before and after, each box grown by 2 pixels
// for the filler's rounding and the lines on the edges.
struct Box {
    int x0, y0, x1, y1;
};
std::vector<Box> moved_boxes(const std::vector<std::vector<PlanePoint>> &before)
{
    std::vector<Box> boxes;
    for (int m = 0; m < LIVE_PANES; m++) {
        int px, py, pw, ph;
        live_pane_rect(m, W, H, &px, &py, &pw, &ph);
        const Placement &now = live_placements[m];
        for (const auto &t : now.mesh->triangles) {
            bool moved = false;
            for (int i = 0; i < 3; i++)
                moved |= now.mesh_points[t[i]].x() != before[m][t[i]].x() ||
                         now.mesh_points[t[i]].y() != before[m][t[i]].y();
            if (!moved)
                continue;
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (const auto *points : {&before[m], &now.mesh_points})
                for (int i = 0; i < 3; i++) {
                    double x = view_x + view_scale * (*points)[t[i]].x();
                    double y = view_y + view_scale * (*points)[t[i]].y();
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            boxes.push_back({px + (int)x0 - 2, py + (int)y0 - 2, px + (int)x1 + 3, py + (int)y1 + 3});
        }
    }
    return boxes;
}

TEST(ViewerFill, MCyclesTheFillsAndRPutsNoneBack)
{
    reset_demo_state(W, H);
    init_viewer(demo_figure_data());
    ASSERT_EQ(mesh_fill, FILL_NONE);
    const MeshFill expected[] = {FILL_DISTORTION, FILL_CHECKER, FILL_NONE, FILL_DISTORTION};
    for (MeshFill fill : expected) {
        key[KEY_M] = 1;
        live_update();
        key[KEY_M] = 0;
        live_update();
        EXPECT_EQ(mesh_fill, fill);
    }
    key[KEY_R] = 1;
    live_update();
    key[KEY_R] = 0;
    EXPECT_EQ(mesh_fill, FILL_NONE);
}

// A figure with a sprite and weights of its own: M goes on from the
// checker to the sprite, drawn in the sprite's entries, then back to none;
// W from the heat, bbw and dist weights to the file's, then back to the zones. The
// demo's figure after it has no sprite again.
TEST(ViewerFill, AFigureWithASpriteAndWeightsHasTheirSteps)
{
    reset_demo_state(W, H);
    std::string png = std::string(RIG_FIXTURES) + "godot/arm.png";
    init_viewer(own_strip_data("arm.png"), png);
    ASSERT_NE(fill_sprite, nullptr);
    const MeshFill expected[] = {FILL_DISTORTION, FILL_CHECKER, FILL_SPRITE, FILL_NONE};
    for (MeshFill fill : expected) {
        key[KEY_M] = 1;
        live_update();
        key[KEY_M] = 0;
        live_update();
        EXPECT_EQ(mesh_fill, fill);
        if (fill == FILL_SPRITE) {
            std::vector<int> pixels = draw_frame_pixels();
            EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](int c) { return c >= COLOUR_SPRITE_FIRST; }),
                      1000);
        }
    }
    const Method expected_lbs[] = {METHOD_LBS_HEAT, METHOD_LBS_BBW, METHOD_LBS_DIST, METHOD_LBS_FILE, METHOD_LBS};
    for (Method method : expected_lbs) {
        key[KEY_W] = 1;
        live_update();
        key[KEY_W] = 0;
        live_update();
        EXPECT_EQ(live_pane_method(1), method) << method_names[method];
    }
    init_viewer(demo_figure_data());
    EXPECT_EQ(fill_sprite, nullptr);
}

// The joint between bones 2 and 3 turned by ten steps: the checker's
// squares change over the part of the figure that moved, and no pixel
// changes anywhere else but in the status line and the labels.
TEST(ViewerFill, CheckerChangesWhereTheSkinMovesAndOnlyThere)
{
    reset_demo_state(W, H);
    init_viewer(demo_figure_data());
    mesh_fill = FILL_CHECKER;
    select_pivot(1, 1);  // the selected bone is drawn green: selected before the first frame
    std::vector<int> before = draw_frame_pixels();
    std::vector<std::vector<PlanePoint>> placed_before;
    placed_before.reserve(LIVE_PANES);
    for (int m = 0; m < LIVE_PANES; m++)
        placed_before.push_back(live_placements[m].mesh_points);

    for (int i = 0; i < 10; i++)
        ASSERT_EQ(rotate_bone(1.0f), 1);
    std::vector<int> after = draw_frame_pixels();
    std::vector<Box> boxes = moved_boxes(placed_before);
    ASSERT_FALSE(boxes.empty());

    int changed_in_checker = 0, stray = 0;
    for (int y = LIVE_STATUS_H; y < H; y++)
        for (int x = 0; x < W; x++) {
            int a = before[y * W + x], b = after[y * W + x];
            if (a == b)
                continue;
            int px, py, pw, ph;
            live_pane_rect((x >= W / 2) + 2 * (y >= LIVE_STATUS_H + (H - LIVE_STATUS_H) / 2), W, H, &px, &py, &pw,
                           &ph);
            if (y - py < CELL_LABEL_TOP + CELL_LABEL_LINES * CELL_LABEL_LINE)
                continue;  // a label's measures
            bool inside = false;
            for (const Box &box : boxes)
                inside |= x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            stray += !inside;
            changed_in_checker += a == COLOUR_CHECKER_LIGHT || a == COLOUR_CHECKER_DARK ||
                                  b == COLOUR_CHECKER_LIGHT || b == COLOUR_CHECKER_DARK;
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(changed_in_checker, 1000);
    mesh_fill = FILL_NONE;
}

}  // namespace
