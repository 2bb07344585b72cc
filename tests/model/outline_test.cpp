// The skin outline stays a simple polygon while one joint bends alone, and
// never folds between neighbouring bones under the autopilot, whose chain may
// curl onto itself. The measures themselves are tested with the comparison
// program that owns them.

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include "control/autopilot.h"
#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"
#include "support/outline_check.h"

namespace {

// One skin point pulled out of place in the start pose must show up, also
// when only neighbouring bones are compared.
TEST(PolygonCheck, CatchesOneMisplacedSkinPoint)
{
    struct Corruption {
        const char *name;
        int entry;
        float off_scale;  // the point's vector is scaled by this
        int onto_entry;   // or, when >= 0, the point is moved onto that one
    };
    const Corruption corruptions[] = {
        {"pushed_through_the_far_side", SKIN_PER_BONE * 1 + 8, -1.3f, -1},
        {"pushed_far_through", SKIN_PER_BONE * 2 + 9, -2.5f, -1},
        {"moved_onto_another_point", SKIN_PER_BONE * 0 + 10, 1, SKIN_PER_BONE * 0 + 14},
    };
    reset_demo_state();
    ASSERT_EQ(outline_fault(), "");
    for (const Corruption &c : corruptions) {
        reset_demo_state();
        SkinPoint &p = skin_table[c.entry];
        p.off_x *= c.off_scale;
        p.off_y *= c.off_scale;
        if (c.onto_entry >= 0) {
            const SkinPoint &q = skin_table[c.onto_entry];
            p.base_x = q.base_x, p.base_y = q.base_y;
            p.off_x = q.off_x, p.off_y = q.off_y;
        }
        EXPECT_NE(outline_fault(), "") << c.name;
        EXPECT_NE(outline_fault(NEIGHBOURING_BONES), "") << c.name;
    }
}

// Joints 1-2 and 2-3 both folded to the limit the same way lay bone 3 across
// bone 1: their skins overlap, though neither joint folds its own skin.
TEST(PolygonCheck, NeighbourScopeIgnoresOnlyACurledChain)
{
    reset_demo_state();
    for (int joint : {1, 2}) {
        select_pivot(joint, 1);
        while (rotate_bone(-1.0f)) {
        }
    }
    EXPECT_NE(outline_fault(WHOLE_OUTLINE), "");
    EXPECT_EQ(outline_fault(NEIGHBOURING_BONES), "");
}

TEST(PolygonCheck, CatchesABrokenRing)
{
    reset_demo_state();
    skin_table[SKIN_PER_BONE * 2 + 4].outline_next = &skin_table[SKIN_PER_BONE * 2 + 8];
    EXPECT_NE(outline_fault(), "");
    reset_demo_state();
    skin_table[SKIN_PER_BONE * 2 + 4].outline_next = &skin_table[SKIN_PER_BONE * 1 + 4];
    EXPECT_NE(outline_fault(), "");
}

// Each inner joint swept alone from the start pose, in whole steps, until the
// limit refuses.
struct Sweep {
    int joint;  // between bones joint and joint + 1
    float step;
};

class OutlineSweep : public ::testing::TestWithParam<Sweep> {};

TEST_P(OutlineSweep, SimpleAtEveryPoseUpToTheLimit)
{
    reset_demo_state();
    const Sweep &s = GetParam();
    select_pivot(s.joint, 1);
    int poses = 0;
    // 360 degrees is 256 units; the limit must refuse well within one turn.
    while (poses < 256 && rotate_bone(s.step)) {
        poses++;
        std::string fault = outline_fault();
        ASSERT_EQ(fault, "") << "after " << poses << " steps, joint angle " << selected_bone->joint_angle[1];
    }
    EXPECT_LT(poses, 256) << "the joint limit never refused";
    EXPECT_GT(poses, 20);
}

INSTANTIATE_TEST_SUITE_P(InnerJoints, OutlineSweep,
                         ::testing::Values(Sweep{0, 1.0f}, Sweep{0, -1.0f}, Sweep{1, 1.0f}, Sweep{1, -1.0f},
                                           Sweep{2, 1.0f}, Sweep{2, -1.0f}),
                         [](const auto &info) {
                             return "joint" + std::to_string(info.param.joint) +
                                    (info.param.step > 0 ? "_plus" : "_minus");
                         });

// The random walk may curl the chain onto itself, so only skin of the same
// or neighbouring bones is held apart here.
TEST(OutlineUnderAutopilot, NoFoldAtSampledPoses)
{
    reset_demo_state();
    srandom(20240611);
    int curled = 0;
    for (int update = 1; update <= 6000; update++) {
        auto_step();
        if (update % 20 == 0) {
            std::string fault = outline_fault(NEIGHBOURING_BONES);
            ASSERT_EQ(fault, "") << "after " << update << " updates";
            curled += !outline_fault(WHOLE_OUTLINE).empty();
        }
    }
    RecordProperty("curled_samples", curled);
    printf("sampled poses with the chain curled onto itself: %d of 300\n", curled);
}

}  // namespace
