// The bare turn at a joint: what rotate_bone does once its limit lets a step
// through, and the same past the limit, where rotate_bone refuses.

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

struct Figure {
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
};

Figure take_figure()
{
    Figure f;
    memcpy(f.bones, bone_table, sizeof f.bones);
    memcpy(f.skin, skin_table, sizeof f.skin);
    return f;
}

bool same_figure(const Figure &a, const Figure &b)
{
    return memcmp(a.bones, b.bones, sizeof a.bones) == 0 && memcmp(a.skin, b.skin, sizeof a.skin) == 0;
}

// For every bone and side, from the start pose: rotate_bone's step and the
// bare turn leave every bone and skin field the same, bit for bit.
TEST(TurnJoint, IsRotateBonesTurn)
{
    for (int index = 0; index < BONE_COUNT; index++)
        for (int side : {0, 1})
            for (float step : {1.0f, -2.5f}) {
                SCOPED_TRACE("bone " + std::to_string(index) + " side " + std::to_string(side) + " step " +
                             std::to_string(step));
                reset_demo_state();
                select_pivot(index, side);
                ASSERT_EQ(rotate_bone(step), 1);
                Figure rotated = take_figure();

                reset_demo_state();
                select_pivot(0, 1);  // the selection plays no part in the bare turn
                turn_joint(&bone_table[index], side, step);
                EXPECT_TRUE(same_figure(take_figure(), rotated));
                EXPECT_EQ(selected_bone, &bone_table[0]);
                EXPECT_EQ(joint_side, 1);
            }
}

// At the limit rotate_bone refuses a folding step and changes nothing; the
// bare turn takes it.
TEST(TurnJoint, GoesPastTheLimit)
{
    reset_demo_state();
    select_pivot(1, 1);
    while (rotate_bone(-1.0f)) {
    }
    float at_limit = pivot_angle();
    ASSERT_LE(fabs(at_limit), JOINT_LIMIT + 1);
    Figure before = take_figure();
    EXPECT_EQ(rotate_bone(-1.0f), 0);
    EXPECT_TRUE(same_figure(take_figure(), before));

    turn_joint(selected_bone, joint_side, -1.0f);
    EXPECT_NEAR(pivot_angle(), at_limit - DEGREES_PER_UNIT, 1e-4);
    EXPECT_EQ(bone_table[2].joint_angle[0], -pivot_angle());
}

// With the limit switched off (the live viewer's L), rotate_bone takes the
// step it refused and turns exactly as the bare turn does; switched on again,
// it refuses from where the figure now is.
TEST(TurnJoint, RotateBoneWithTheLimitOffIsTheBareTurn)
{
    reset_demo_state();
    select_pivot(1, 1);
    while (rotate_bone(-1.0f)) {
    }
    Figure at_limit = take_figure();
    turn_joint(selected_bone, joint_side, -1.0f);
    Figure bare = take_figure();

    reset_demo_state();
    select_pivot(1, 1);
    while (rotate_bone(-1.0f)) {
    }
    ASSERT_TRUE(same_figure(take_figure(), at_limit));
    joint_limit_on = 0;
    EXPECT_EQ(rotate_bone(-1.0f), 1);
    joint_limit_on = 1;
    EXPECT_TRUE(same_figure(take_figure(), bare));
    EXPECT_EQ(rotate_bone(-1.0f), 0);
    EXPECT_TRUE(same_figure(take_figure(), bare));
}

}  // namespace
