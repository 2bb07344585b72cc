// Keyboard control: the step, every binding, the once-per-press toggles, bone
// selection and the order of the actions inside one update.

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/demo.h"
#include "control/keyboard.h"
#include "draw/skin_draw.h"
#include "draw/view.h"
#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "platform/i_latch.h"
#include "support/demo_state.h"

namespace {

// Joint angles come from atan2 on float vectors: good to about 1e-5 degrees,
// far finer than the smallest turn (0.05 units, 0.07 degrees).
const double TURN_TOLERANCE = 2e-4;

// Everything handle_input may write.
struct Snapshot {
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
    float scale, x, y;
    int bones_shown, ribs_shown, automatic, side, index;
    Bone *selected;
    int latch[I_SCANCODE_COUNT];
};

Snapshot take_snapshot()
{
    Snapshot s;
    memcpy(s.bones, bone_table, sizeof s.bones);
    memcpy(s.skin, skin_table, sizeof s.skin);
    s.scale = view_scale;
    s.x = view_x;
    s.y = view_y;
    s.bones_shown = show_bones;
    s.ribs_shown = show_ribs;
    s.automatic = auto_control;
    s.side = joint_side;
    s.index = selected_index;
    s.selected = selected_bone;
    memcpy(s.latch, key_latch, sizeof s.latch);
    return s;
}

bool figure_equal(const Snapshot &a, const Snapshot &b)
{
    return memcmp(a.bones, b.bones, sizeof a.bones) == 0 && memcmp(a.skin, b.skin, sizeof a.skin) == 0;
}

void expect_unchanged(const Snapshot &before, const Snapshot &after)
{
    EXPECT_TRUE(figure_equal(before, after)) << "bones or skin moved";
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.bones_shown, before.bones_shown);
    EXPECT_EQ(after.ribs_shown, before.ribs_shown);
    EXPECT_EQ(after.automatic, before.automatic);
    EXPECT_EQ(after.side, before.side);
    EXPECT_EQ(after.index, before.index);
    EXPECT_EQ(after.selected, before.selected);
    EXPECT_EQ(memcmp(after.latch, before.latch, sizeof after.latch), 0);
}

// The view after one key added (sign * multiple) steps to a float, as the
// demo stores it: single precision, rounded once.
float moved(float value, float step, int multiple)
{
    return (float)((double)value + (double)(float)(multiple * (double)step));
}

// ---------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------

struct StepRow {
    const char *name;
    std::vector<int> modifiers;
    float step;
};

class StepTable : public testing::TestWithParam<StepRow> {};

// One update with zoom-in, right, down and PageDown held shows the step three
// ways: view_scale by the step, the origin by twice it, the pivot angle by the
// step in library units.
TEST_P(StepTable, ScalesZoomMoveAndTurn)
{
    const StepRow &row = GetParam();
    reset_demo_state();
    std::vector<int> codes = row.modifiers;
    codes.insert(codes.end(), {KEY_PLUS_PAD, KEY_RIGHT, KEY_DOWN, KEY_PGDN});
    HeldKeys held{codes};
    Snapshot before = take_snapshot();
    float angle = pivot_angle();

    handle_input();

    EXPECT_EQ(view_scale, moved(before.scale, row.step, 1));
    EXPECT_EQ(view_x, moved(before.x, row.step, 2));
    EXPECT_EQ(view_y, moved(before.y, row.step, 2));
    EXPECT_NEAR(pivot_angle() - angle, row.step * DEGREES_PER_UNIT, TURN_TOLERANCE);
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, StepTable,
    testing::Values(StepRow{"none", {}, 0.05f}, StepRow{"left_shift", {KEY_LSHIFT}, 0.1f},
                    StepRow{"right_shift", {KEY_RSHIFT}, 0.1f},
                    StepRow{"both_shifts", {KEY_LSHIFT, KEY_RSHIFT}, 0.1f},
                    StepRow{"left_ctrl", {KEY_LCONTROL}, 0.5f}, StepRow{"right_ctrl", {KEY_RCONTROL}, 0.5f},
                    StepRow{"both_ctrls", {KEY_LCONTROL, KEY_RCONTROL}, 0.5f},
                    StepRow{"left_ctrl_right_shift", {KEY_LCONTROL, KEY_RSHIFT}, 1.0f},
                    StepRow{"right_ctrl_left_shift", {KEY_RCONTROL, KEY_LSHIFT}, 1.0f},
                    StepRow{"all_four", {KEY_LCONTROL, KEY_RCONTROL, KEY_LSHIFT, KEY_RSHIFT}, 1.0f}),
    [](const testing::TestParamInfo<StepRow> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Bindings
// ---------------------------------------------------------------------------

struct BindingRow {
    const char *name;
    int code;
    int scale_steps, x_steps, y_steps, turn_steps;  // change in multiples of the step
};

class Binding : public testing::TestWithParam<BindingRow> {};

// Each continuous key alone, at the plain step: exactly its own effect.
TEST_P(Binding, ActsOnItsOwnValueOnly)
{
    const BindingRow &row = GetParam();
    const float step = 0.05f;
    reset_demo_state();
    Snapshot before = take_snapshot();
    float angle = pivot_angle();
    {
        HeldKeys held{{row.code}};
        handle_input();
    }
    Snapshot after = take_snapshot();

    EXPECT_EQ(view_scale, moved(before.scale, step, row.scale_steps));
    EXPECT_EQ(view_x, moved(before.x, step, row.x_steps));
    EXPECT_EQ(view_y, moved(before.y, step, row.y_steps));
    if (row.turn_steps == 0)
        EXPECT_TRUE(figure_equal(before, after)) << "a view key moved the figure";
    else
        EXPECT_NEAR(pivot_angle() - angle, row.turn_steps * step * DEGREES_PER_UNIT, TURN_TOLERANCE);
    EXPECT_EQ(after.bones_shown, before.bones_shown);
    EXPECT_EQ(after.ribs_shown, before.ribs_shown);
    EXPECT_EQ(after.automatic, before.automatic);
    EXPECT_EQ(after.side, before.side);
    EXPECT_EQ(after.index, before.index);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Binding,
    testing::Values(BindingRow{"minus_pad", KEY_MINUS_PAD, -1, 0, 0, 0},
                    BindingRow{"plus_pad", KEY_PLUS_PAD, 1, 0, 0, 0}, BindingRow{"left", KEY_LEFT, 0, -2, 0, 0},
                    BindingRow{"pad_4", KEY_4_PAD, 0, -2, 0, 0}, BindingRow{"right", KEY_RIGHT, 0, 2, 0, 0},
                    BindingRow{"pad_6", KEY_6_PAD, 0, 2, 0, 0}, BindingRow{"up", KEY_UP, 0, 0, -2, 0},
                    BindingRow{"pad_8", KEY_8_PAD, 0, 0, -2, 0}, BindingRow{"down", KEY_DOWN, 0, 0, 2, 0},
                    BindingRow{"pad_2", KEY_2_PAD, 0, 0, 2, 0}, BindingRow{"page_down", KEY_PGDN, 0, 0, 0, 1},
                    BindingRow{"pad_3", KEY_3_PAD, 0, 0, 0, 1}, BindingRow{"page_up", KEY_PGUP, 0, 0, 0, -1},
                    BindingRow{"pad_9", KEY_9_PAD, 0, 0, 0, -1}),
    [](const testing::TestParamInfo<BindingRow> &info) { return std::string(info.param.name); });

// Keys that change nothing: none at all, the modifiers alone, ESC (left to the
// main loop) and keys the demo has no use for, held over several updates.
TEST(HandleInput, KeysWithoutActionChangeNothing)
{
    const std::vector<int> cases[] = {
        {},
        {KEY_LSHIFT, KEY_RSHIFT, KEY_LCONTROL, KEY_RCONTROL},
        {KEY_ESC},
        {KEY_A, KEY_5, KEY_0, KEY_5_PAD, KEY_1_PAD, KEY_7_PAD, KEY_F5, KEY_F12, KEY_MINUS, KEY_EQUALS, KEY_ENTER,
         KEY_SPACE, KEY_HOME, KEY_END, KEY_ALT, KEY_ASTERISK},
    };
    for (const std::vector<int> &codes : cases) {
        SCOPED_TRACE(testing::Message() << codes.size() << " keys held");
        reset_demo_state();
        Snapshot before = take_snapshot();
        HeldKeys held{codes};
        for (int update = 0; update < 5; update++)
            handle_input();
        expect_unchanged(before, take_snapshot());
    }
}

TEST(HandleInput, ZoomInAndOutCancel)
{
    struct Row {
        float scale;
        std::vector<int> modifiers;
        float step;
    };
    const Row rows[] = {
        {16.842106f, {}, 0.05f},
        {16.842106f, {KEY_LCONTROL, KEY_LSHIFT}, 1.0f},
        {0.03f, {}, 0.05f},  // through zero and back
        {-7.5f, {KEY_RCONTROL}, 0.5f},
        {3e8f, {}, 0.05f},  // the step is lost in the rounding both ways
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "scale " << row.scale << ", step " << row.step);
        reset_demo_state();
        view_scale = row.scale;
        std::vector<int> codes = row.modifiers;
        codes.insert(codes.end(), {KEY_MINUS_PAD, KEY_PLUS_PAD});
        HeldKeys held{codes};
        handle_input();
        // Out first, then in.
        EXPECT_EQ(view_scale, (float)((double)(float)((double)row.scale - row.step) + row.step));
        EXPECT_NEAR(view_scale, row.scale, 1e-6 * (1 + fabs(row.scale)));
    }
}

// ---------------------------------------------------------------------------
// Toggles
// ---------------------------------------------------------------------------

struct ToggleRow {
    const char *name;
    int code;
    int *flag;
};

class Toggle : public testing::TestWithParam<ToggleRow> {};

TEST_P(Toggle, OncePerPress)
{
    const ToggleRow &row = GetParam();
    reset_demo_state();
    const int start = *row.flag;
    ASSERT_TRUE(start == 0 || start == 1);
    Snapshot before = take_snapshot();
    {
        HeldKeys held{{row.code}};
        for (int update = 0; update < 20; update++) {
            handle_input();
            ASSERT_EQ(*row.flag, 1 - start) << "held for update " << update;
        }
    }
    handle_input();  // seen released
    EXPECT_EQ(*row.flag, 1 - start);
    {
        HeldKeys held{{row.code}};
        handle_input();
        EXPECT_EQ(*row.flag, start) << "second press";
        handle_input();
        EXPECT_EQ(*row.flag, start);
    }
    // A toggle touches nothing else; in particular F4 runs no automatic step
    // inside handle_input. Put back the flag and the latch, compare the rest.
    *row.flag = start;
    memset(key_latch, 0, sizeof key_latch);
    expect_unchanged(before, take_snapshot());
}

INSTANTIATE_TEST_SUITE_P(Keys, Toggle,
                         testing::Values(ToggleRow{"f1_joint_side", KEY_F1, &joint_side},
                                         ToggleRow{"f2_show_bones", KEY_F2, &show_bones},
                                         ToggleRow{"f3_show_ribs", KEY_F3, &show_ribs},
                                         ToggleRow{"f4_auto_control", KEY_F4, &auto_control}),
                         [](const testing::TestParamInfo<ToggleRow> &info) {
                             return std::string(info.param.name);
                         });

// The four latches are separate: a held F2 does not swallow a new F3 press.
TEST(HandleInput, TogglesLatchSeparately)
{
    reset_demo_state();
    HeldKeys f2{{KEY_F2}};
    handle_input();
    handle_input();
    EXPECT_EQ(show_bones, 0);
    {
        HeldKeys f3{{KEY_F3}};
        handle_input();
    }
    EXPECT_EQ(show_bones, 0);
    EXPECT_EQ(show_ribs, 0);
    handle_input();  // F3 seen released, F2 still held
    {
        HeldKeys all{{KEY_F1, KEY_F3, KEY_F4}};
        handle_input();
    }
    EXPECT_EQ(joint_side, 0);
    EXPECT_EQ(show_bones, 0);
    EXPECT_EQ(show_ribs, 1);
    EXPECT_EQ(auto_control, 1);
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

TEST(HandleInput, LowestHeldNumberSelectsAndJointSideStays)
{
    struct Row {
        std::vector<int> codes;
        int selected;
    };
    const Row rows[] = {
        {{KEY_1}, 0},        {{KEY_2}, 1},        {{KEY_3}, 2},        {{KEY_4}, 3},
        {{KEY_1, KEY_3}, 0}, {{KEY_4, KEY_2}, 1}, {{KEY_3, KEY_4}, 2}, {{KEY_4, KEY_3, KEY_2, KEY_1}, 0},
    };
    for (const Row &row : rows) {
        for (int side = 0; side < 2; side++) {
            SCOPED_TRACE(testing::Message() << "expect bone " << row.selected << ", side " << side);
            reset_demo_state();
            select_pivot(2, side);  // away from both start and most expectations
            Snapshot before = take_snapshot();
            {
                HeldKeys held{row.codes};
                handle_input();
            }
            EXPECT_EQ(selected_index, row.selected);
            EXPECT_EQ(selected_bone, &bone_table[row.selected]);
            EXPECT_EQ(joint_side, side);
            EXPECT_TRUE(figure_equal(before, take_snapshot()));
            handle_input();  // released: the selection stays
            EXPECT_EQ(selected_index, row.selected);
            EXPECT_EQ(selected_bone, &bone_table[row.selected]);
        }
    }
}

// ---------------------------------------------------------------------------
// Order inside one update
// ---------------------------------------------------------------------------

TEST(HandleInput, RotationActsOnTheBoneSelectedBefore)
{
    reset_demo_state();  // bone 0 selected, end joint
    const float bone1_end = bone_table[1].joint_angle[1];
    const float joint01 = bone_table[0].joint_angle[1];
    {
        HeldKeys held{{KEY_2, KEY_PGDN}};
        handle_input();
    }
    EXPECT_NEAR(bone_table[0].joint_angle[1] - joint01, 0.05 * DEGREES_PER_UNIT, TURN_TOLERANCE);
    EXPECT_EQ(bone_table[1].joint_angle[1], bone1_end) << "the newly selected bone turned";
    EXPECT_EQ(selected_index, 1);
    EXPECT_EQ(selected_bone, &bone_table[1]);
}

TEST(HandleInput, F1TakesEffectAfterTheRotation)
{
    reset_demo_state();
    {
        HeldKeys two{{KEY_2}};
        handle_input();
    }
    ASSERT_EQ(selected_bone, &bone_table[1]);
    ASSERT_EQ(joint_side, 1);
    const float start = bone_table[1].joint_angle[0], end = bone_table[1].joint_angle[1];
    const double turn = 0.05 * DEGREES_PER_UNIT;

    HeldKeys held{{KEY_F1, KEY_PGDN}};
    handle_input();
    EXPECT_EQ(joint_side, 0);
    EXPECT_NEAR(bone_table[1].joint_angle[1] - end, turn, TURN_TOLERANCE) << "turned about the end joint";
    EXPECT_EQ(bone_table[1].joint_angle[0], start);

    handle_input();  // F1 still held: no second flip; now about the start joint
    EXPECT_EQ(joint_side, 0);
    EXPECT_NEAR(bone_table[1].joint_angle[0] - start, turn, TURN_TOLERANCE);
    EXPECT_NEAR(bone_table[1].joint_angle[1] - end, turn, TURN_TOLERANCE);
}

// PageUp and PageDown together: +step first, then -step, each under the joint
// limit at the moment it is made. The joint sits near the 55-degree limit so
// that the order decides which calls are taken.
TEST(HandleInput, PageUpAndPageDownMakeBothCallsPlusFirst)
{
    struct Row {
        double angle;
        int net_steps;  // resulting turn in steps
    };
    const Row rows[] = {
        {80.0, 0},     // both taken
        {55.98, 0},    // + opens to 56.05, then - is allowed again
        {55.5, 1},     // + taken, - refused
        {-55.98, -1},  // + refused, - taken
        {-55.5, -1},   // + refused, - taken
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "angle " << row.angle);
        reset_demo_state();
        bend_joint_to(0, 1, row.angle);
        ASSERT_NEAR(pivot_angle(), row.angle, 1e-3);
        const float angle = pivot_angle();
        {
            HeldKeys held{{KEY_PGUP, KEY_PGDN}};
            handle_input();
        }
        EXPECT_NEAR(pivot_angle() - angle, row.net_steps * 0.05 * DEGREES_PER_UNIT, TURN_TOLERANCE);
    }
}

// ---------------------------------------------------------------------------
// Several updates in one pass
// ---------------------------------------------------------------------------

TEST(KeysInOnePass, HeldKeysActEachUpdateTogglesOnce)
{
    FakeScreen fake(320, 200);
    reset_demo_state();
    last_tick = 5000;
    retrace_count = 5003;  // three ticks owed
    const float step = 0.05f;
    Snapshot before = take_snapshot();
    const float angle = pivot_angle();

    HeldKeys held{{KEY_RIGHT, KEY_PLUS_PAD, KEY_PGDN, KEY_F2, KEY_F3}};
    EXPECT_EQ(run_pass(), 1);

    EXPECT_EQ(last_tick, 5003);
    EXPECT_EQ(FakeScreen::vsync_calls, 1);
    float x = before.x, scale = before.scale;
    for (int update = 0; update < 3; update++) {
        x = moved(x, step, 2);
        scale = moved(scale, step, 1);
    }
    EXPECT_EQ(view_x, x);
    EXPECT_EQ(view_scale, scale);
    EXPECT_NEAR(pivot_angle() - angle, 3 * step * DEGREES_PER_UNIT, 3 * TURN_TOLERANCE);
    EXPECT_EQ(show_bones, 0);
    EXPECT_EQ(show_ribs, 0);
}

// ---------------------------------------------------------------------------
// Taps: presses that begin and end between two updates
// ---------------------------------------------------------------------------

// A press and its release as the keyboard reports them, with the library's
// key array never showing the key down.
void tap(int code)
{
    i_latch_key_event(code, 1);
    i_latch_key_event(code, 0);
}

// Every key the demo reads, twins included, except the modifiers.
const int ACTING_KEYS[] = {KEY_F1,   KEY_F2,    KEY_F3,       KEY_F4,       KEY_1,    KEY_2,
                           KEY_3,    KEY_4,     KEY_PGDN,     KEY_3_PAD,    KEY_PGUP, KEY_9_PAD,
                           KEY_LEFT, KEY_4_PAD, KEY_RIGHT,    KEY_6_PAD,    KEY_UP,   KEY_8_PAD,
                           KEY_DOWN, KEY_2_PAD, KEY_PLUS_PAD, KEY_MINUS_PAD};

// A tap leaves the state as the key held for one update and let go for the
// next leaves it, after both updates; in the first, ESC reads held too.
TEST(Taps, ATapActsAsOneUpdateHeld)
{
    for (int code : ACTING_KEYS) {
        SCOPED_TRACE(testing::Message() << "library key " << code);
        reset_demo_state();
        select_pivot(1, 0);  // every number key but 2 selects anew
        Snapshot before = take_snapshot();
        {
            HeldKeys held{{code}};
            handle_input();
        }
        Snapshot held_first = take_snapshot();
        handle_input();
        Snapshot held_second = take_snapshot();
        bool acted = !figure_equal(before, held_first) || before.scale != held_first.scale ||
                     before.x != held_first.x || before.y != held_first.y ||
                     before.bones_shown != held_first.bones_shown || before.ribs_shown != held_first.ribs_shown ||
                     before.automatic != held_first.automatic || before.side != held_first.side ||
                     before.index != held_first.index;
        EXPECT_TRUE(acted || code == KEY_2) << "held for an update, the key did nothing";

        reset_demo_state();
        select_pivot(1, 0);
        tap(code);
        handle_input();
        expect_unchanged(held_first, take_snapshot());
        handle_input();
        expect_unchanged(held_second, take_snapshot());
    }
    reset_demo_state();
    tap(KEY_ESC);
    handle_input();
    EXPECT_TRUE(i_key_down(SCAN_ESC)) << "the update after a tap of ESC, as run_pass reads it";
    handle_input();
    EXPECT_FALSE(i_key_down(SCAN_ESC));
}

// A press held for several updates, with the key's repeats coming in while
// it is held, acts update by update exactly as the key array alone makes it.
TEST(Taps, AHeldPressActsAsBefore)
{
    for (int code : {KEY_PGDN, KEY_F2, KEY_RIGHT, KEY_4}) {
        SCOPED_TRACE(testing::Message() << "library key " << code);
        std::vector<Snapshot> alone, latched;
        for (int with_events = 0; with_events < 2; with_events++) {
            reset_demo_state();
            std::vector<Snapshot> &states = with_events ? latched : alone;
            key[code] = 1;  // as the library sets it, before it reports the press
            if (with_events)
                i_latch_key_event(code, 1);
            for (int update = 0; update < 6; update++) {
                if (with_events && update % 2)
                    i_latch_key_event(code, 1);  // the key's repeat
                handle_input();
                states.push_back(take_snapshot());
            }
            key[code] = 0;
            if (with_events)
                i_latch_key_event(code, 0);
            handle_input();
            states.push_back(take_snapshot());
        }
        for (size_t i = 0; i < alone.size(); i++) {
            SCOPED_TRACE(testing::Message() << "update " << i);
            expect_unchanged(alone[i], latched[i]);
        }
    }
}

// Presses that no update saw apart: two taps between the same two updates,
// and a release and a new press between two updates that both see the key
// held. A toggle flips at each press; a turn steps in every update that
// sees the key down.
TEST(Taps, EveryPressActsThoughNoUpdateSawItsRelease)
{
    reset_demo_state();
    tap(KEY_F2);
    tap(KEY_F2);
    handle_input();
    EXPECT_EQ(show_bones, 0);
    handle_input();
    EXPECT_EQ(show_bones, 1) << "the second tap";
    handle_input();
    EXPECT_EQ(show_bones, 1);

    reset_demo_state();
    float angle = pivot_angle();
    tap(KEY_PGDN);
    tap(KEY_PGDN);
    for (int update = 0; update < 3; update++)
        handle_input();
    EXPECT_NEAR(pivot_angle() - angle, 2 * 0.05 * DEGREES_PER_UNIT, TURN_TOLERANCE);

    for (int code : {KEY_F2, KEY_PGDN}) {
        SCOPED_TRACE(testing::Message() << "library key " << code);
        reset_demo_state();
        angle = pivot_angle();
        key[code] = 1;
        i_latch_key_event(code, 1);
        handle_input();
        handle_input();
        i_latch_key_event(code, 0);  // let go and pressed again within one update
        i_latch_key_event(code, 1);
        handle_input();
        key[code] = 0;
        i_latch_key_event(code, 0);
        if (code == KEY_F2)
            EXPECT_EQ(show_bones, 1) << "the second press flips it back";
        else
            EXPECT_NEAR(pivot_angle() - angle, 3 * 0.05 * DEGREES_PER_UNIT, TURN_TOLERANCE);
    }
}

// A pass that owes several updates: a tap acts in the first of them only,
// and a tap of ESC ends the pass.
TEST(KeysInOnePass, ATapActsInOneUpdateAndEscEnds)
{
    FakeScreen fake(320, 200);
    reset_demo_state();
    last_tick = 5000;
    retrace_count = 5003;
    const float angle = pivot_angle();
    tap(KEY_PGDN);
    EXPECT_EQ(run_pass(), 1);
    EXPECT_NEAR(pivot_angle() - angle, 0.05 * DEGREES_PER_UNIT, TURN_TOLERANCE);

    retrace_count = 5004;
    tap(KEY_ESC);
    EXPECT_EQ(run_pass(), 0);
}

}  // namespace
