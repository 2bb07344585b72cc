// The viewer's start view, its bone selection and its status line: in every
// pane the figure stays in the room below the label at the start and all
// the way through every bend the keys make, to the limit at any joint; the
// keys 1 to 9, Tab and Shift+Tab and a click on a bone select the bones a
// figure has, and no other; the status line names the joint that turns.

#include <gtest/gtest.h>

#include <allegro.h>

#include <string.h>

#include <string>
#include <vector>

#include "skinning/skinning.h"
#include "draw/view.h"
#include "figure/figure_file.h"
#include "live/live_state.h"
#include "live/options.h"
#include "live/viewer.h"
#include "model/bones.h"
#include "support/cell_contents.h"
#include "support/demo_state.h"

namespace {

struct Size {
    int w, h;
};

const Size SIZES[] = {
    {LIVE_DEFAULT_W, LIVE_DEFAULT_H},
    {LIVE_MIN_W, LIVE_MIN_H},
    {1920, 1080},
    {700, 1400},  // panes taller than wide
};

// The shipped figures and their bone counts, this test's own copy.
struct Shipped {
    const char *name;
    int bones;
};
const Shipped SHIPPED[] = {{"demo", 4}, {"arm", 3}, {"tail", 8}, {"finger", 3}, {"eel", 16}};

FigureData shipped(const char *name)
{
    FigureData data;
    std::string problem;
    EXPECT_TRUE(load_figure(std::string(FIGURES_DIR "/") + name + ".json", &data, &problem)) << problem;
    return data;
}

// The frame as the viewer draws it, each pane's contents and room.
struct Pane {
    CellContents contents;
    FoundBox room;
};

// The frame drawn as it stands.
void draw_frame_anew(void)
{
    clear_to_color(back_buffer, COLOUR_WHITE);
    draw_live_frame();
}

// What the last drawn frame shows in a pane.
Pane pane_shown(int pane)
{
    int x, y, w, h;
    live_pane_rect(pane, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
    return {cell_contents(back_buffer, x, y, w, h), cell_room(w, h)};
}

Pane drawn_pane(int pane)
{
    draw_frame_anew();
    return pane_shown(pane);
}

// Inside the room, below the label, one pixel given for the view's rounding.
// A chain curled up tight may show crossing marks alone, over all of it.
void expect_in_room(const Pane &pane)
{
    const FoundBox &figure = pane.contents.figure.empty() ? pane.contents.marks : pane.contents.figure;
    const FoundBox &room = pane.room;
    ASSERT_FALSE(figure.empty());
    EXPECT_GE(figure.x0, room.x0 - 1);
    EXPECT_GE(figure.y0, room.y0 - 1);
    EXPECT_LE(figure.x1, room.x1 + 1);
    EXPECT_LE(figure.y1, room.y1 + 1);
    EXPECT_GT(figure.y0, pane.contents.label.y1);
}

// Every fourth pose the keys reach from the start and the last of each
// sweep, and the start after R, in every pane's room with the methods the
// panes start with, and the view as large as that allows: some pose reaches
// the room's edge one way. (The poses between the ends of a bend come in:
// an arc reaches furthest in its middle. Four steps, under 6 degrees, move
// an extreme by well under the pixel given.)
void expect_every_pose_in_room(const std::string &what)
{
    FoundBox reached;
    int checked = 0;
    auto check = [&](const Pose &pose) {
        draw_frame_anew();
        for (int m = 0; m < LIVE_PANES; m++) {
            SCOPED_TRACE(what + " pose " + std::to_string(pose.index) + " (joint " +
                         std::to_string(pose.joint + 1) + ") " + method_names[live_pane_method(m)]);
            Pane pane = pane_shown(m);
            expect_in_room(pane);
            if (m == 0)
                reached.take(pane.contents.figure);
        }
        checked++;
    };
    // The last pose of a sweep is known only once the next one begins.
    Pose last;
    auto last_of_its_sweep = [&]() {
        if (last.index % 4 == 0)
            return;
        Pose now = capture_pose(live_figure, "now", 0, -1, 0);
        restore_pose(&live_figure, last);
        check(last);
        restore_pose(&live_figure, now);
    };
    visit_reachable_poses([&](const Pose &pose) {
        if (pose.index > 0 && (pose.joint != last.joint || pose.step != last.step))
            last_of_its_sweep();
        if (pose.index % 4 == 0)
            check(pose);
        last = pose;
    });
    last_of_its_sweep();
    reset_viewer();
    check(capture_pose(live_figure, "start after R", 0, -1, 0));
    EXPECT_GT(checked, 20) << what;
    FoundBox room = drawn_pane(0).room;
    EXPECT_TRUE(reached.x0 <= room.x0 + 2 && reached.x1 >= room.x1 - 2 ||
                reached.y0 <= room.y0 + 2 && reached.y1 >= room.y1 - 2)
        << what << ": the poses reach only " << reached.x0 << "," << reached.y0 << " to " << reached.x1 << ","
        << reached.y1;
}

TEST(LiveStart, TheDemoFigureStaysInItsRoomAtTheLimitAtEverySize)
{
    for (const Size &size : SIZES) {
        reset_demo_state(size.w, size.h);
        init_viewer(demo_figure_data());
        expect_every_pose_in_room(std::to_string(size.w) + "x" + std::to_string(size.h));
    }
}

TEST(LiveStart, EveryShippedFigureStaysInItsRoomAtTheLimit)
{
    for (const Shipped &figure : SHIPPED) {
        reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
        init_viewer(shipped(figure.name));
        ASSERT_EQ((int)live_figure.bones.size(), figure.bones) << figure.name;
        expect_every_pose_in_room(figure.name);
    }
}

// A long chain: its joint 1 alone swings nine bones round, furthest out in
// the middle of the bend.
TEST(LiveStart, ATenBoneSnakeStaysInItsRoomThroughEveryBend)
{
    FigureData data;
    std::string problem;
    ASSERT_TRUE(load_figure(SNAKE_FIGURE, &data, &problem)) << problem;
    reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
    init_viewer(data);
    ASSERT_EQ((int)live_figure.bones.size(), 10);
    expect_every_pose_in_room("snake");
}

// One update with the library keys held.
void update_holding(const std::vector<int> &keys)
{
    HeldKeys held(keys);
    live_update();
}

// A tap: one update held, one released.
void tap(const std::vector<int> &keys)
{
    update_holding(keys);
    live_update();
}

const int DIGIT_KEYS[LIVE_BONE_KEYS] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

TEST(LiveKeys, DigitsSelectTheBonesTheFigureHasAndNoOther)
{
    for (const Shipped &figure : SHIPPED) {
        reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
        init_viewer(shipped(figure.name));
        for (int k = 0; k < LIVE_BONE_KEYS; k++) {
            SCOPED_TRACE(std::string(figure.name) + " key " + std::to_string(k + 1));
            select_live_bone(0);
            update_holding({DIGIT_KEYS[k]});
            int want = k < figure.bones ? k : 0;
            EXPECT_EQ(selected_index, want);
            EXPECT_EQ(selected_bone, &live_figure.bones[want]);
        }
    }
}

TEST(LiveKeys, TabAndShiftTabWalkTheChainBothWaysRound)
{
    reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
    init_viewer(shipped("tail"));
    std::vector<int> forward, back;
    for (int i = 0; i < 9; i++) {
        tap({KEY_TAB});
        forward.push_back(selected_index);
    }
    for (int i = 0; i < 9; i++) {
        tap({KEY_LSHIFT, KEY_TAB});
        back.push_back(selected_index);
    }
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(back, (std::vector<int>{0, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(selected_bone, &live_figure.bones[0]);
    // Held, Tab moves once.
    for (int i = 0; i < 5; i++)
        update_holding({KEY_TAB});
    EXPECT_EQ(selected_index, 1);
}

// The status line names the joint that the turn keys turn, counted as
// everywhere else (joint K between bones K and K + 1), and PageDown then
// bends the chain there: the bones on the selected bone's side of joint K
// stay, the others turn (bones K + 1 on from bone K, bones 1 to K from bone
// K + 1).
TEST(LiveStatus, NamesTheJointThatTurns)
{
    struct Case {
        std::vector<std::vector<int>> taps;
        const char *says;
        int joint;  // 0: a chain end, where nothing turns
    };
    const Case cases[] = {
        {{}, "bone 1 of 8  turns at joint 1  ", 1},
        {{{KEY_TAB}}, "bone 2 of 8  turns at joint 2  ", 2},
        {{{KEY_TAB}, {KEY_F1}}, "bone 2 of 8  turns at joint 1  ", 1},
        {{{KEY_F1}}, "bone 1 of 8  turns at no joint (chain end)  ", 0},
        {{{KEY_LSHIFT, KEY_TAB}}, "bone 8 of 8  turns at no joint (chain end)  ", 0},
        {{{KEY_LSHIFT, KEY_TAB}, {KEY_F1}}, "bone 8 of 8  turns at joint 7  ", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
        init_viewer(shipped("tail"));
        for (const std::vector<int> &keys : c.taps)
            tap(keys);
        char line[LIVE_STATUS_SIZE];
        live_status_text(line);
        EXPECT_EQ(std::string(line).substr(0, strlen(c.says)), c.says);

        std::vector<Bone> before = live_figure.bones;
        for (int i = 0; i < 10; i++)
            update_holding({KEY_PGDN});
        int selected = selected_index + 1;
        for (int b = 1; b <= (int)before.size(); b++) {
            const Bone &was = before[b - 1], &now = live_figure.bones[b - 1];
            bool turned = was.dx != now.dx || was.dy != now.dy;
            bool beyond = selected <= c.joint ? b > c.joint : b <= c.joint;
            EXPECT_EQ(turned, c.joint > 0 && beyond) << "bone " << b;
        }
    }
}

// Where bone b's middle is drawn in pane m, through the view.
void bone_middle(int m, int b, int *px, int *py)
{
    int x, y, w, h;
    live_pane_rect(m, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
    const Bone &bone = live_figure.bones[b];
    *px = x + (int)(view_x + view_scale * (bone.x + bone.dx / 2));
    *py = y + (int)(view_y + view_scale * (bone.y + bone.dy / 2));
}

TEST(LiveClick, APixelOnABoneInAnyPaneNamesThatBone)
{
    reset_demo_state(LIVE_DEFAULT_W, LIVE_DEFAULT_H);
    init_viewer(shipped("eel"));
    draw_live_frame();
    int bones = (int)live_figure.bones.size();
    for (int m = 0; m < LIVE_PANES; m++)
        for (int b = 0; b < bones; b++) {
            int px, py;
            bone_middle(m, b, &px, &py);
            EXPECT_EQ(live_bone_at(px, py, back_buffer->w, back_buffer->h), b)
                << method_names[live_pane_method(m)];
        }
    // Far from the chain, and on the status line: none.
    int px, py;
    bone_middle(0, 0, &px, &py);
    EXPECT_EQ(live_bone_at(px, py - 3 * LIVE_PICK_RADIUS, back_buffer->w, back_buffer->h), -1);
    EXPECT_EQ(live_bone_at(px, 2, back_buffer->w, back_buffer->h), -1);
}

}  // namespace
