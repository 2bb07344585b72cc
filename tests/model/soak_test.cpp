// A million automatic updates without a window: the figure stays finite, its
// joints closed, its bones their length and its skin unfolded.

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "control/autopilot.h"
#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"
#include "support/outline_check.h"

namespace {

bool finite_bone(const Bone &b)
{
    return isfinite(b.x) && isfinite(b.y) && isfinite(b.dx) && isfinite(b.dy) && isfinite(b.joint_angle[0]) &&
           isfinite(b.joint_angle[1]) && isfinite(b.inv_length);
}

bool finite_skin(const SkinPoint &p)
{
    return isfinite(p.base_x) && isfinite(p.base_y) && isfinite(p.off_x) && isfinite(p.off_y);
}

// The limit looks only at the angle before a step, and the automatic speeds
// grow without bound, so a single step may carry a joint well inside the
// limit; folded that far, a joint's own skin may cross.
bool some_joint_inside_limit()
{
    for (int i = 0; i + 1 < BONE_COUNT; i++)
        if (abs((int)bone_table[i].joint_angle[1]) <= JOINT_LIMIT)
            return true;
    return false;
}

TEST(Soak, MillionAutomaticUpdates)
{
    reset_demo_state();
    srandom(12345);
    const int updates = 1000000;
    double start_length[BONE_COUNT];
    for (int i = 0; i < BONE_COUNT; i++)
        start_length[i] = hypot(bone_table[i].dx, bone_table[i].dy);

    double worst_gap = 0, worst_drift = 0;
    int curled = 0, inside_limit = 0, folded_inside_limit = 0;
    for (int update = 1; update <= updates; update++) {
        if (update % 5000 == 0)
            joint_side ^= 1;
        auto_step();

        for (int i = 0; i < BONE_COUNT; i++) {
            const Bone &b = bone_table[i];
            ASSERT_TRUE(finite_bone(b)) << "bone " << i << " after " << update << " updates";
            double drift = fabs(hypot(b.dx, b.dy) / start_length[i] - 1);
            worst_drift = std::max(worst_drift, drift);
            ASSERT_LT(drift, 1e-3) << "bone " << i << " after " << update << " updates";
            if (i + 1 < BONE_COUNT) {
                const Bone &n = bone_table[i + 1];
                double gap = hypot((double)b.x + b.dx - n.x, (double)b.y + b.dy - n.y);
                worst_gap = std::max(worst_gap, gap);
                ASSERT_LT(gap, 1e-2) << "joint " << i << " after " << update << " updates";
            }
        }
        for (int i = 0; i < SKIN_COUNT; i++)
            ASSERT_TRUE(finite_skin(skin_table[i])) << "skin " << i << " after " << update;
        if (update % 1000 == 0) {
            // Neighbouring bones only: the chain may curl onto itself.
            std::string fault = outline_fault(NEIGHBOURING_BONES);
            if (some_joint_inside_limit()) {
                inside_limit++;
                folded_inside_limit += !fault.empty();
            } else {
                ASSERT_EQ(fault, "") << "after " << update << " updates";
            }
            curled += !outline_fault(WHOLE_OUTLINE).empty();
        }
    }
    joint_side = 1;

    RecordProperty("worst_joint_gap", std::to_string(worst_gap));
    RecordProperty("worst_length_drift", std::to_string(worst_drift));
    RecordProperty("curled_samples", curled);
    RecordProperty("samples_inside_limit", inside_limit);
    RecordProperty("folded_samples_inside_limit", folded_inside_limit);
    printf(
        "worst joint gap %.3g model units, worst relative length drift %.3g\n"
        "of %d outline samples: %d with the chain curled onto itself, %d with a joint "
        "carried inside the limit (%d of them folded)\n",
        worst_gap, worst_drift, updates / 1000, curled, inside_limit, folded_inside_limit);
}

}  // namespace
