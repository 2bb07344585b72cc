// The bone chain after start-up, and the joint angle's normalisation.

#include <gtest/gtest.h>
#include <math.h>

#include "control/autopilot.h"
#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

// Float angles near 180 resolve to about 1.5e-5, so five decimals hold to that.
const float ANGLE_TOLERANCE = 2e-5f;

TEST(InitBones, AnglesAndInverseLengths)
{
    reset_demo_state();
    struct Row {
        float angle_start, angle_end, length, inv_length;
    };
    const Row rows[BONE_COUNT] = {
        {180, 149.03624f, 4.24264f, 0.23570f},
        {-149.03624f, 139.39871f, 4.12311f, 0.24254f},
        {-139.39871f, 143.13010f, 2.23607f, 0.44721f},
        {-143.13010f, 180, 2.23607f, 0.44721f},
    };
    for (int i = 0; i < BONE_COUNT; i++) {
        SCOPED_TRACE("bone " + std::to_string(i));
        const Bone &bone = bone_table[i];
        EXPECT_NEAR(bone.joint_angle[0], rows[i].angle_start, ANGLE_TOLERANCE);
        EXPECT_NEAR(bone.joint_angle[1], rows[i].angle_end, ANGLE_TOLERANCE);
        EXPECT_NEAR(hypot(bone.dx, bone.dy), rows[i].length, 5e-6);
        EXPECT_NEAR(bone.inv_length, rows[i].inv_length, 5e-6);
        EXPECT_FLOAT_EQ(bone.inv_length * hypot(bone.dx, bone.dy), 1.0f);
    }
    // The free ends are exactly straight, not merely close.
    EXPECT_EQ(bone_table[0].joint_angle[0], 180.0f);
    EXPECT_EQ(bone_table[3].joint_angle[1], 180.0f);
}

TEST(InitBones, LinksSkinHeadsAndMirroredPairs)
{
    reset_demo_state();
    EXPECT_EQ(first_bone, &bone_table[0]);
    EXPECT_EQ(bone_table[0].link[0], nullptr);
    EXPECT_EQ(bone_table[BONE_COUNT - 1].link[1], nullptr);
    for (int i = 0; i < BONE_COUNT; i++) {
        SCOPED_TRACE("bone " + std::to_string(i));
        EXPECT_EQ(bone_at(i), &bone_table[i]);
        EXPECT_EQ(bone_table[i].skin, &skin_table[SKIN_PER_BONE * i]);
        if (i + 1 < BONE_COUNT) {
            const Bone &bone = bone_table[i], &next = bone_table[i + 1];
            EXPECT_EQ(bone.link[1], &next);
            EXPECT_EQ(next.link[0], &bone);
            EXPECT_EQ(bone.joint_angle[1], -next.joint_angle[0]);
            // Joints start exactly closed: the table's numbers are small integers.
            EXPECT_EQ(bone.x + bone.dx, next.x);
            EXPECT_EQ(bone.y + bone.dy, next.y);
        }
    }
}

TEST(InitBones, SelectsBoneZeroAndLeavesJointSideAlone)
{
    reset_demo_state();
    EXPECT_EQ(selected_bone, &bone_table[0]);
    EXPECT_EQ(selected_index, 0);
    EXPECT_EQ(joint_side, 1);
    // The pivot angle the status line shows right after start-up.
    EXPECT_NEAR(selected_bone->joint_angle[joint_side], 149.03624f, ANGLE_TOLERANCE);

    select_pivot(2, 0);
    init_bones();  // the table is still at its start pose
    EXPECT_EQ(selected_bone, &bone_table[0]);
    EXPECT_EQ(selected_index, 0);
    EXPECT_EQ(joint_side, 0);
    joint_side = 1;
}

// Two free-standing bones; the raw angle is atan2(-a.dx, -a.dy) - atan2(b.dx, b.dy)
// in degrees, so the vectors below pick the raw value.
struct NormalisationCase {
    const char *name;
    float a_dx, a_dy, b_dx, b_dy;
    float stored;  // expected on the computed bone; the linked one holds -stored
    float tolerance;
};

// atan(1e-5) in degrees: how far past the seam the near-seam cases lie.
const float NUDGE = 5.7295779e-4f;

const NormalisationCase normalisation_cases[] = {
    // 90 - (-90): raw exactly 180, kept.
    {"raw_180_kept", -1, 0, -1, 0, 180, 0},
    // -90 - 90: raw exactly -180, moved to the top of the range.
    {"raw_minus_180_becomes_180", 1, 0, 1, 0, 180, 0},
    // In line along a diagonal: -135 - 45.
    {"in_line_diagonal", 3, 3, 3, 3, 180, 0},
    // 90 - (-90 - nudge): just above 180 wraps to just above -180.
    {"raw_just_above_180", -1, 0, -1, -1e-5f, -180 + NUDGE, 2e-5f},
    // -90 - (90 + nudge): just below -180 wraps to just below 180.
    {"raw_just_below_minus_180", 1, 0, 1, -1e-5f, 180 - NUDGE, 2e-5f},
    // Inside the range: no correction. -90 - 0 and 90 - 0.
    {"raw_minus_90", 1, 0, 0, 1, -90, 0},
    {"raw_90", -1, 0, 0, 1, 90, 0},
    // Folded back onto itself: 0 - 0.
    {"folded", 0, -1, 0, 1, 0, 0},
};

class Normalisation : public ::testing::TestWithParam<std::tuple<NormalisationCase, int>> {};

TEST_P(Normalisation, StoresNormalisedAngleAndPlainNegation)
{
    reset_demo_state();
    const NormalisationCase &c = std::get<0>(GetParam());
    int side = std::get<1>(GetParam());
    Bone a{}, b{};
    a.dx = c.a_dx, a.dy = c.a_dy;
    b.dx = c.b_dx, b.dy = c.b_dy;
    a.link[side] = &b;
    const float untouched = 1234.5f;
    a.joint_angle[1 - side] = untouched;
    b.joint_angle[side] = untouched;

    update_joint_angle(&a, side);

    float stored = a.joint_angle[side];
    EXPECT_GT(stored, -180.0f);
    EXPECT_LE(stored, 180.0f);
    EXPECT_NEAR(stored, c.stored, c.tolerance);
    EXPECT_EQ(b.joint_angle[1 - side], -stored);  // not normalised again: -180 stays
    EXPECT_EQ(a.joint_angle[1 - side], untouched);
    EXPECT_EQ(b.joint_angle[side], untouched);
}

INSTANTIATE_TEST_SUITE_P(Cases, Normalisation,
                         ::testing::Combine(::testing::ValuesIn(normalisation_cases), ::testing::Values(0, 1)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_side" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(UpdateJointAngle, InLineJointOfTheChainIsPlusAndMinus180)
{
    reset_demo_state();
    // Bone 1 along bone 0's direction, keeping its own length.
    bone_table[1].dx = bone_table[1].dy = (float)sqrt(17.0 / 2);
    update_joint_angle(&bone_table[0], 1);
    EXPECT_EQ(bone_table[0].joint_angle[1], 180.0f);
    EXPECT_EQ(bone_table[1].joint_angle[0], -180.0f);
}

TEST(ChainEnds, StayStraightWhateverTurnsElsewhere)
{
    reset_demo_state();
    const float steps[] = {1.0f, -1.0f, 7.5f, -3.25f};
    for (int side = 0; side < 2; side++) {
        for (int index = 0; index < BONE_COUNT; index++) {
            select_pivot(index, side);
            for (float step : steps)
                for (int i = 0; i < 60; i++)
                    rotate_bone(step);
        }
    }
    srandom(7);
    for (int i = 0; i < 4000; i++) {
        if (i % 1000 == 0)
            joint_side ^= 1;
        auto_step();
    }
    EXPECT_EQ(bone_table[0].joint_angle[0], 180.0f);
    EXPECT_EQ(bone_table[3].joint_angle[1], 180.0f);
    EXPECT_EQ(bone_table[0].link[0], nullptr);
    EXPECT_EQ(bone_table[3].link[1], nullptr);
    joint_side = 1;
}

}  // namespace
