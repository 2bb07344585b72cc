// Automatic control: the bone cursor, the random drift of the speeds, the
// reversal at the joint limit and the repeatability of a seeded run.

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <random>
#include <vector>

#include "app/demo.h"
#include "control/autopilot.h"
#include "control/keyboard.h"
#include "draw/skin_draw.h"
#include "draw/view.h"
#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

const unsigned SEED = 20240611;
const double NUDGE_SCALE = 1.8626451483635952e-11;  // 0.04 / (2^31 + 1)

// The values random() will give after srandom(seed); reseeds afterwards so the
// demo draws the very same ones.
std::vector<long> upcoming_random(unsigned seed, int count)
{
    srandom(seed);
    std::vector<long> values(count);
    for (long &value : values)
        value = random();
    srandom(seed);
    return values;
}

// One turn's new speed, rounded as the demo stores it.
float nudged(long r, float speed)
{
    return (float)(r * NUDGE_SCALE - 0.02 + speed);
}

bool figure_unchanged(const Bone (&bones)[BONE_COUNT], const SkinPoint (&skin)[SKIN_COUNT])
{
    return memcmp(bones, bone_table, sizeof bones) == 0 && memcmp(skin, skin_table, sizeof skin) == 0;
}

// Stored angle at the inner joint between bone k and bone k + 1.
float inner_joint(int k)
{
    return bone_table[k].joint_angle[1];
}

// Runs one main-loop pass that owes `ticks` updates.
void pass(int ticks)
{
    last_tick = retrace_count;
    retrace_count = retrace_count + ticks;
    ASSERT_EQ(run_pass(), 1);
}

TEST(AutoStep, FirstStepTurnsBoneOne)
{
    reset_demo_state();
    const long r = upcoming_random(SEED, 1)[0];
    const float joint01 = inner_joint(0), joint12 = inner_joint(1);
    const Bone bone0 = bone_table[0];

    auto_step();

    EXPECT_EQ(selected_index, 1);
    EXPECT_EQ(selected_bone, &bone_table[1]);
    const float speed = nudged(r, 0);
    EXPECT_EQ(auto_speed[1], speed);
    EXPECT_EQ(auto_speed[0], 0);
    EXPECT_EQ(auto_speed[2], 0);
    EXPECT_EQ(auto_speed[3], 0);
    EXPECT_NEAR(inner_joint(1) - joint12, speed * DEGREES_PER_UNIT, 2e-4);
    EXPECT_EQ(inner_joint(0), joint01);
    EXPECT_EQ(memcmp(&bone0, &bone_table[0], sizeof bone0), 0);

    // Turned by exactly that speed: the same rotation made by hand matches.
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
    memcpy(bones, bone_table, sizeof bones);
    memcpy(skin, skin_table, sizeof skin);
    reset_demo_state();
    select_bone(1);
    rotate_bone(speed);
    EXPECT_TRUE(figure_unchanged(bones, skin));
}

// A long run from start-up, replayed turn by turn: every new speed is the
// nudge formula applied to the bone's previous speed, negated only when the
// turn was refused, and a refused turn changes nothing and happened at a
// folded joint. The bone at the free end of the pivot side never turns and is
// never reversed.
class AutoReplay : public testing::TestWithParam<int> {};

TEST_P(AutoReplay, SpeedsDriftByTheFormulaAndReverseOnlyWhenRefused)
{
    const int side = GetParam();
    const int end_bone = side == 1 ? BONE_COUNT - 1 : 0;
    const int steps = 8000;
    reset_demo_state();
    joint_side = side;
    const std::vector<long> draws = upcoming_random(SEED, steps);
    int refused = 0, end_turns = 0;
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];

    for (int n = 0; n < steps; n++) {
        const int index = (selected_index + 1) % BONE_COUNT;
        const float previous = auto_speed[index];
        float speeds[BONE_COUNT];
        memcpy(speeds, auto_speed, sizeof speeds);
        const float pivot = bone_at(index)->joint_angle[side];
        memcpy(bones, bone_table, sizeof bones);
        memcpy(skin, skin_table, sizeof skin);

        auto_step();

        ASSERT_EQ(selected_index, index);
        const double nudge = draws[n] * NUDGE_SCALE - 0.02;
        ASSERT_TRUE(nudge >= -0.02 && nudge < 0.02) << nudge;
        const float expected = nudged(draws[n], previous);
        for (int other = 0; other < BONE_COUNT; other++)
            if (other != index)
                ASSERT_EQ(auto_speed[other], speeds[other]) << "step " << n;
        if (index == end_bone) {
            end_turns++;
            ASSERT_EQ(auto_speed[index], expected) << "end bone reversed at step " << n;
            ASSERT_TRUE(figure_unchanged(bones, skin)) << "end bone moved something at step " << n;
        } else if (auto_speed[index] != expected) {
            ASSERT_EQ(auto_speed[index], -expected) << "step " << n;
            ASSERT_TRUE(figure_unchanged(bones, skin)) << "reversed but turned at step " << n;
            ASSERT_LE(abs((int)pivot), JOINT_LIMIT) << "refused at an open joint, step " << n;
            refused++;
        }
    }
    EXPECT_EQ(end_turns, steps / BONE_COUNT);
    EXPECT_GT(refused, 0) << "the run never reached the joint limit";
}

INSTANTIATE_TEST_SUITE_P(JointSide, AutoReplay, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param ? std::string("end_joint") : std::string("start_joint");
                         });

// Bone 1's end joint folded to 50 degrees either way, its speed folding it
// further: the turn is refused and the speed reversed; its next turn, four
// steps on, opens the joint.
TEST(AutoStep, RefusedTurnReversesTheSpeed)
{
    struct Row {
        double angle;
        float speed;
    };
    const Row rows[] = {{50.0, -0.5f}, {-50.0, 0.5f}};
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "angle " << row.angle);
        reset_demo_state();
        bend_joint_to(1, 1, row.angle);
        ASSERT_NEAR(inner_joint(1), row.angle, 1e-3);
        select_bone(0);
        auto_speed[1] = row.speed;
        const std::vector<long> draws = upcoming_random(SEED, 5);
        Bone bones[BONE_COUNT];
        SkinPoint skin[SKIN_COUNT];
        memcpy(bones, bone_table, sizeof bones);
        memcpy(skin, skin_table, sizeof skin);

        auto_step();
        ASSERT_EQ(selected_index, 1);
        const float reversed = -nudged(draws[0], row.speed);
        EXPECT_EQ(auto_speed[1], reversed);
        EXPECT_TRUE(figure_unchanged(bones, skin));

        for (int n = 0; n < 4; n++)
            auto_step();
        ASSERT_EQ(selected_index, 1);
        const float reopened = nudged(draws[4], reversed);
        EXPECT_EQ(auto_speed[1], reopened) << "the opening turn was refused";
        EXPECT_NEAR(inner_joint(1) - row.angle, reopened * DEGREES_PER_UNIT, 1e-3);
    }
}

// A number key held in an update with automatic control: handle_input selects
// bone i, the step of the same update turns bone (i + 1) mod 4.
TEST(AutoStep, NumberKeyLeadsToTheNextBone)
{
    FakeScreen fake(320, 200);
    for (int i = 0; i < BONE_COUNT; i++) {
        SCOPED_TRACE(testing::Message() << "key " << i + 1);
        reset_demo_state();
        const int turned = (i + 1) % BONE_COUNT;
        joint_side = turned == BONE_COUNT - 1 ? 0 : 1;  // a side with a joint
        const int joint = joint_side == 1 ? turned : turned - 1;
        select_bone((i + 2) % BONE_COUNT);
        auto_control = 1;
        auto_speed[turned] = 1.0f;
        float before[BONE_COUNT - 1];
        for (int k = 0; k < BONE_COUNT - 1; k++)
            before[k] = inner_joint(k);
        const float pivot = bone_table[turned].joint_angle[joint_side];
        {
            HeldKeys number{{KEY_1 + i}};
            pass(1);
        }
        EXPECT_EQ(selected_index, turned);
        EXPECT_EQ(selected_bone, &bone_table[turned]);
        // A speed of 1 plus a nudge of at most 0.02 units.
        EXPECT_NEAR(bone_table[turned].joint_angle[joint_side] - pivot, DEGREES_PER_UNIT, 0.03);
        for (int k = 0; k < BONE_COUNT - 1; k++)
            if (k != joint)
                EXPECT_EQ(inner_joint(k), before[k]) << "joint " << k;
    }
}

// Everything a run leaves behind that the motion depends on.
struct RunResult {
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
    float speeds[BONE_COUNT];
    float view[3];
    int flags[5];
};

// 10,000 updates as the main loop runs them, with a fixed script of held keys
// (F4 first, then changing sets every few dozen updates).
RunResult scripted_run(unsigned seed)
{
    reset_demo_state();
    srandom(seed);
    std::mt19937 script(7);
    const int pool[] = {KEY_1,    KEY_2,    KEY_3,      KEY_4,        KEY_F1,   KEY_F4,
                        KEY_PGUP, KEY_PGDN, KEY_LSHIFT, KEY_LCONTROL, KEY_LEFT, KEY_PLUS_PAD};
    std::unique_ptr<HeldKeys> held = std::make_unique<HeldKeys>(std::vector<int>{KEY_F4});
    for (int update = 0; update < 10000; update++) {
        if (update > 0 && script() % 40 == 0) {
            held.reset();
            std::vector<int> codes;
            for (int code : pool)
                if (script() % 5 == 0)
                    codes.push_back(code);
            held = std::make_unique<HeldKeys>(codes);
        }
        handle_input();
        if (auto_control)
            auto_step();
    }
    held.reset();
    RunResult result;
    memset(&result, 0, sizeof result);
    memcpy(result.bones, bone_table, sizeof result.bones);
    memcpy(result.skin, skin_table, sizeof result.skin);
    memcpy(result.speeds, auto_speed, sizeof result.speeds);
    result.view[0] = view_scale;
    result.view[1] = view_x;
    result.view[2] = view_y;
    result.flags[0] = selected_index;
    result.flags[1] = joint_side;
    result.flags[2] = auto_control;
    result.flags[3] = show_bones;
    result.flags[4] = show_ribs;
    return result;
}

TEST(AutoStep, SameSeedAndKeysGiveTheSameMotion)
{
    const std::unique_ptr<RunResult> first = std::make_unique<RunResult>(scripted_run(SEED));
    const std::unique_ptr<RunResult> second = std::make_unique<RunResult>(scripted_run(SEED));
    EXPECT_EQ(memcmp(first.get(), second.get(), sizeof(RunResult)), 0);

    // The seed is what drives it: another seed ends elsewhere.
    const std::unique_ptr<RunResult> other = std::make_unique<RunResult>(scripted_run(SEED + 1));
    EXPECT_NE(memcmp(first->bones, other->bones, sizeof first->bones), 0);
    EXPECT_NE(memcmp(first->speeds, other->speeds, sizeof first->speeds), 0);
}

// F4 off keeps the speeds and the selection; F4 on again resumes from them,
// and in the very update it is pressed.
TEST(AutoStep, SwitchingOffKeepsSpeedsAndSelection)
{
    FakeScreen fake(320, 200);
    reset_demo_state();
    const std::vector<long> draws = upcoming_random(SEED, 12);
    {
        HeldKeys f4{{KEY_F4}};
        pass(1);
    }
    ASSERT_EQ(auto_control, 1);
    EXPECT_EQ(selected_index, 1) << "the step runs in the update F4 is pressed";
    pass(10);
    ASSERT_EQ(selected_index, 3);
    float speeds[BONE_COUNT];
    memcpy(speeds, auto_speed, sizeof speeds);
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
    memcpy(bones, bone_table, sizeof bones);
    memcpy(skin, skin_table, sizeof skin);

    {
        HeldKeys f4{{KEY_F4}};
        pass(1);
    }
    pass(5);
    EXPECT_EQ(auto_control, 0);
    EXPECT_EQ(selected_index, 3);
    EXPECT_EQ(selected_bone, &bone_table[3]);
    EXPECT_EQ(memcmp(speeds, auto_speed, sizeof speeds), 0);
    EXPECT_TRUE(figure_unchanged(bones, skin));

    {
        HeldKeys f4{{KEY_F4}};
        pass(1);
    }
    EXPECT_EQ(selected_index, 0);
    const float resumed = nudged(draws[11], speeds[0]);
    EXPECT_EQ(auto_speed[0], resumed) << "from " << speeds[0];
}

}  // namespace
