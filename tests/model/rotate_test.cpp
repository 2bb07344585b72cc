// Turning the chain at a joint: what moves, the joint limit, and the skin
// carried along rigidly.

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

const double PI = 3.14159265358979323846;

// Every bone and skin field, for bit-exact before/after comparison.
struct Snapshot {
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
    Bone *selected;
    int index, side;

    Snapshot()
    {
        memcpy(bones, bone_table, sizeof bones);
        memcpy(skin, skin_table, sizeof skin);
        selected = selected_bone;
        index = selected_index;
        side = joint_side;
    }
    bool unchanged() const
    {
        return memcmp(bones, bone_table, sizeof bones) == 0 && memcmp(skin, skin_table, sizeof skin) == 0 &&
               selected == selected_bone && index == selected_index && side == joint_side;
    }
    bool bone_skin_unchanged(int bone) const
    {
        return memcmp(&skin[SKIN_PER_BONE * bone], &skin_table[SKIN_PER_BONE * bone],
                      SKIN_PER_BONE * sizeof(SkinPoint)) == 0;
    }
};

// (x, y) turned by step library units about (px, py), from +x toward +y.
void turned(double step, double px, double py, double x, double y, double *ox, double *oy)
{
    double a = step * PI / 128, c = cos(a), s = sin(a);
    *ox = px + (x - px) * c - (y - py) * s;
    *oy = py + (x - px) * s + (y - py) * c;
}

// Largest difference between a bone's placed skin and a fresh placement.
double skin_gap_from_fresh_placement(int bone)
{
    SkinPoint carried[SKIN_PER_BONE];
    memcpy(carried, &skin_table[SKIN_PER_BONE * bone], sizeof carried);
    place_bone_skin(&bone_table[bone]);
    double worst = 0;
    for (int i = 0; i < SKIN_PER_BONE; i++) {
        const SkinPoint &a = carried[i], &b = skin_table[SKIN_PER_BONE * bone + i];
        for (double gap : {a.base_x - b.base_x, a.base_y - b.base_y, a.off_x - b.off_x, a.off_y - b.off_y})
            worst = std::max(worst, fabs(gap));
    }
    memcpy(&skin_table[SKIN_PER_BONE * bone], carried, sizeof carried);
    return worst;
}

TEST(RotateBone, FirstStepFromStart)
{
    reset_demo_state();
    Snapshot before;
    ASSERT_EQ(rotate_bone(1.0f), 1);

    EXPECT_EQ(memcmp(&before.bones[0].x, &bone_table[0].x, 4 * sizeof(float)), 0);
    EXPECT_NEAR(bone_table[1].x, 3, 1e-6);
    EXPECT_NEAR(bone_table[1].y, 3, 1e-6);
    EXPECT_NEAR(bone_table[1].dx, 3.97425, 1e-5);
    EXPECT_NEAR(bone_table[1].dy, 1.09786, 1e-5);
    EXPECT_NEAR(bone_table[2].x, 6.97425, 1e-5);
    EXPECT_NEAR(bone_table[2].y, 4.09786, 1e-5);
    EXPECT_NEAR(bone_table[3].x, 8.99819, 1e-5);
    EXPECT_NEAR(bone_table[3].y, 3.14725, 1e-5);

    EXPECT_NEAR(bone_table[0].joint_angle[1], 150.44249, 2e-5);
    EXPECT_EQ(bone_table[1].joint_angle[0], -bone_table[0].joint_angle[1]);
    EXPECT_EQ(bone_table[0].joint_angle[0], before.bones[0].joint_angle[0]);
    EXPECT_EQ(bone_table[1].joint_angle[1], before.bones[1].joint_angle[1]);
    EXPECT_EQ(bone_table[2].joint_angle[0], before.bones[2].joint_angle[0]);
    EXPECT_EQ(bone_table[2].joint_angle[1], before.bones[2].joint_angle[1]);
    EXPECT_EQ(bone_table[3].joint_angle[0], before.bones[3].joint_angle[0]);
    EXPECT_EQ(bone_table[3].joint_angle[1], before.bones[3].joint_angle[1]);
}

// For each selected bone and pivot side, one turn moves exactly the bones on
// the far side of the pivot, rigidly, and changes only the pair of angles there.
struct TurnCase {
    int bone, side;
    float step;
};

class Turn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Turn, MovesOnlyTheFarSideAboutThePivot)
{
    reset_demo_state();
    const TurnCase &c = GetParam();
    select_pivot(c.bone, c.side);
    Snapshot before;
    const Bone &sel = before.bones[c.bone];
    float px = c.side ? sel.x + sel.dx : sel.x;
    float py = c.side ? sel.y + sel.dy : sel.y;
    int far = c.side ? 1 : -1;  // direction along the table of the turned bones
    int linked = c.bone + far;

    ASSERT_EQ(rotate_bone(c.step), 1);

    for (int i = 0; i < BONE_COUNT; i++) {
        SCOPED_TRACE("bone " + std::to_string(i));
        const Bone &was = before.bones[i], &now = bone_table[i];
        bool turned_bone = (i - c.bone) * far > 0;
        if (!turned_bone) {
            EXPECT_EQ(memcmp(&was.x, &now.x, 4 * sizeof(float)), 0);
        } else {
            double x, y, dx, dy;
            turned(c.step, px, py, was.x, was.y, &x, &y);
            turned(c.step, 0, 0, was.dx, was.dy, &dx, &dy);
            EXPECT_NEAR(now.x, x, 1e-5);
            EXPECT_NEAR(now.y, y, 1e-5);
            EXPECT_NEAR(now.dx, dx, 1e-5);
            EXPECT_NEAR(now.dy, dy, 1e-5);
        }
        EXPECT_EQ(now.inv_length, was.inv_length);
        EXPECT_EQ(now.blend_start, was.blend_start);
        EXPECT_EQ(now.blend_end, was.blend_end);
        EXPECT_EQ(now.link[0], was.link[0]);
        EXPECT_EQ(now.link[1], was.link[1]);
        EXPECT_EQ(now.skin, was.skin);
        for (int s = 0; s < 2; s++) {
            bool at_pivot = (i == c.bone && s == c.side) || (i == linked && s == 1 - c.side);
            if (!at_pivot)
                EXPECT_EQ(now.joint_angle[s], was.joint_angle[s]) << "side " << s;
        }

        // Skin: re-placed at the pivot, carried beyond it, untouched behind it.
        if (i == c.bone || i == linked) {
            Snapshot placed;
            place_bone_skin(&bone_table[i]);
            EXPECT_TRUE(placed.bone_skin_unchanged(i)) << "not a fresh placement";
        } else if (turned_bone) {
            EXPECT_FALSE(before.bone_skin_unchanged(i)) << "skin left behind";
            EXPECT_LT(skin_gap_from_fresh_placement(i), 1e-5);
        } else {
            EXPECT_TRUE(before.bone_skin_unchanged(i));
        }
    }

    float angle = bone_table[c.bone].joint_angle[c.side];
    double expected = wrap_degrees(sel.joint_angle[c.side] + c.step * DEGREES_PER_UNIT);
    EXPECT_NEAR(angle, expected, 1e-4);
    EXPECT_EQ(bone_table[linked].joint_angle[1 - c.side], -angle);
}

const TurnCase turn_cases[] = {
    {0, 1, 2.5f}, {0, 1, -2.5f}, {1, 0, 2.5f}, {1, 0, -2.5f}, {1, 1, 2.5f}, {1, 1, -2.5f},
    {2, 0, 2.5f}, {2, 0, -2.5f}, {2, 1, 2.5f}, {2, 1, -2.5f}, {3, 0, 1.0f}, {3, 0, -2.5f},
};

INSTANTIATE_TEST_SUITE_P(EveryInnerPivot, Turn, ::testing::ValuesIn(turn_cases), [](const auto &info) {
    const TurnCase &c = info.param;
    return "bone" + std::to_string(c.bone) + "_side" + std::to_string(c.side) + (c.step > 0 ? "_plus" : "_minus");
});

TEST(RotateBone, FarSkinStaysRigidThroughManyTurns)
{
    reset_demo_state();
    select_pivot(0, 1);
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(rotate_bone(1.7f), 1);
    select_pivot(3, 0);
    for (int i = 0; i < 40; i++)
        ASSERT_EQ(rotate_bone(-1.3f), 1);
    // Bone 3 was carried through the first 40 turns, bone 0 through the last.
    for (int bone : {0, 1}) {
        SCOPED_TRACE("bone " + std::to_string(bone));
        EXPECT_LT(skin_gap_from_fresh_placement(bone), 1e-5);
    }
}

// The joint limit seen through the joint of bones 0 and 1 from the start pose.
TEST(JointLimit, OpeningPastStraightUntilRefusedAtPlusOne)
{
    reset_demo_state();
    for (int call = 1; call <= 111; call++) {
        float was = pivot_angle();
        ASSERT_EQ(rotate_bone(1.0f), 1) << "call " << call;
        if (call == 23) {
            EXPECT_NEAR(was, 179.974, 1e-3);
            EXPECT_NEAR(pivot_angle(), -178.620, 1e-3);
        }
        if (call == 111) {
            EXPECT_NEAR(was, -56.276, 1e-3);
            EXPECT_NEAR(pivot_angle(), -54.870, 1e-3);
        }
    }
    Snapshot before;
    EXPECT_EQ(rotate_bone(1.0f), 0);
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(rotate_bone(-1.0f), 1);
    EXPECT_NEAR(pivot_angle(), -56.276, 1e-3);
}

TEST(JointLimit, FoldingAtMinusOneRefusedOnThe68thCall)
{
    reset_demo_state();
    for (int call = 1; call <= 67; call++) {
        float was = pivot_angle();
        ASSERT_EQ(rotate_bone(-1.0f), 1) << "call " << call;
        if (call == 67) {
            EXPECT_NEAR(was, 56.224, 1e-3);
            EXPECT_NEAR(pivot_angle(), 54.818, 1e-3);
        }
    }
    Snapshot before;
    EXPECT_EQ(rotate_bone(-1.0f), 0);
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(rotate_bone(1.0f), 1);
}

TEST(JointLimit, ChainEndsNeverMoveNorRefuse)
{
    struct End {
        int bone, side;
    };
    for (End end : {End{0, 0}, End{3, 1}}) {
        for (float step : {1.0f, -1.0f, 0.0f, 40.0f}) {
            SCOPED_TRACE("bone " + std::to_string(end.bone) + " step " + std::to_string(step));
            reset_demo_state();
            select_pivot(end.bone, end.side);
            Snapshot before;
            EXPECT_EQ(rotate_bone(step), 1);
            EXPECT_TRUE(before.unchanged());
        }
    }
}

// A zero step counts as positive: refused only where the pivot angle lies in
// (-56, 0). Folding the joint of bones 0 and 1 leaves opposite signs on its
// two sides.
TEST(JointLimit, ZeroStep)
{
    struct Case {
        const char *name;
        float fold_step;             // taken at bone 0's end joint until the limit refuses
        int from_bone0, from_bone1;  // results at that joint from either side
    };
    const Case cases[] = {
        {"start_pose", 0, 1, 1},
        {"folded_negative_on_bone0", 1.0f, 0, 1},
        {"folded_positive_on_bone0", -1.0f, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_demo_state();
        if (c.fold_step != 0)
            while (rotate_bone(c.fold_step)) {
            }
        for (int bone = 0; bone < BONE_COUNT; bone++) {
            for (int side = 0; side < 2; side++) {
                SCOPED_TRACE("bone " + std::to_string(bone) + " side " + std::to_string(side));
                select_pivot(bone, side);
                int expected = 1;
                if (bone == 0 && side == 1)
                    expected = c.from_bone0;
                if (bone == 1 && side == 0)
                    expected = c.from_bone1;
                Snapshot before;
                EXPECT_EQ(rotate_bone(0), expected);
                EXPECT_EQ(memcmp(before.bones, bone_table, sizeof bone_table), 0);
                // Only the two bones at the pivot may be re-placed; from the
                // start pose that reproduces their skin exactly.
                int other = bone + (side ? 1 : -1);
                for (int i = 0; i < BONE_COUNT; i++)
                    if (expected == 0 || c.fold_step == 0 || (i != bone && i != other))
                        EXPECT_TRUE(before.bone_skin_unchanged(i)) << "skin of bone " << i;
            }
        }
    }
}

// The limit reads only the stored pivot angle, whole degrees, before the step.
TEST(JointLimit, WholeDegreeBoundary)
{
    struct Case {
        float angle, step;
        int expected;
    };
    const Case cases[] = {
        {56.0f, -1, 1}, {55.999f, -1, 0}, {55.999f, 1, 1},   {55.0f, -0.01f, 0},
        {-56.0f, 1, 1}, {-55.999f, 1, 0}, {-55.999f, -1, 1}, {-55.0f, 0.01f, 0},
        {0.5f, -1, 0},  {-0.5f, 1, 0},    {-0.5f, -1, 1},    {30, 0, 1},
        {-30, 0, 0},    {-56.5f, 0, 1},   {-56.5f, 40, 1},   {179.5f, -100, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " step " + std::to_string(c.step));
        reset_demo_state();
        bone_table[0].joint_angle[1] = c.angle;
        Snapshot before;
        EXPECT_EQ(rotate_bone(c.step), c.expected);
        if (c.expected == 0)
            EXPECT_TRUE(before.unchanged());
        else
            EXPECT_FALSE(c.step != 0 && before.unchanged());
    }
}

// A joint folded exactly shut: +0 on one bone, -0 mirrored on the other. Both
// count as positive.
TEST(JointLimit, ExactlyZeroAngleTakesOnlyPositiveSteps)
{
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE("side " + std::to_string(side));
        reset_demo_state();
        // Bone 1 laid back along bone 0, keeping its length.
        bone_table[1].dx = bone_table[1].dy = -(float)sqrt(17.0 / 2);
        update_joint_angle(&bone_table[0], 1);
        select_pivot(side == 1 ? 0 : 1, side);
        ASSERT_EQ(pivot_angle(), 0.0f);
        ASSERT_EQ(signbit(pivot_angle()), side == 0);

        Snapshot before;
        EXPECT_EQ(rotate_bone(-1.0f), 0);
        EXPECT_TRUE(before.unchanged());
        EXPECT_EQ(rotate_bone(1.0f), 1);
        EXPECT_NEAR(pivot_angle(), DEGREES_PER_UNIT, 1e-4);
    }
}

// Every limit a figure may bring stops a joint turned one way from the start
// pose, whatever the step: the joint comes round through straight and folds
// from the other side to within a step of the limit's band, and never folds
// through shut (its sign changes only where it passes straight). With a limit
// of 0 a step of 1 used to fold through and turn for ever.
TEST(JointLimit, EveryLimitStopsAFoldingJoint)
{
    for (int limit : {0, 1, 55, 120, 179}) {
        for (float step : {1.0f, -1.0f, 2.0f, -0.05f, 50.0f}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + " step " + std::to_string(step));
            reset_demo_state();
            joint_limit = limit;
            select_pivot(0, 1);
            double step_degrees = fabs(step) * DEGREES_PER_UNIT;
            int calls = 0;
            for (float was = pivot_angle(); rotate_bone(step); was = pivot_angle()) {
                ASSERT_LT(++calls, 10000) << "the joint turns on at " << pivot_angle();
                if (signbit(pivot_angle()) != signbit(was))
                    ASSERT_GT(fabs(was), 180 - step_degrees - 1e-3) << "folded through shut from " << was;
            }
            double angle = fabs(pivot_angle());
            EXPECT_GT(angle, 0);
            EXPECT_LT(angle, limit + 1 + step_degrees) << "refused before the band";
            Snapshot before;
            EXPECT_EQ(rotate_bone(step), 0);
            EXPECT_TRUE(before.unchanged());
        }
    }
}

}  // namespace
