// The heat weights as bindings: each point's bones, the heaviest first.

#include <gtest/gtest.h>

#include "figure/pose.h"
#include "skinning/skinning.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

// Every skin point and added vertex of the demo's figure, bound by the heat
// weights, follows every bone whose weight is above 0 and no other, the
// heaviest first, equal weights by rising bone. The order counts: dqs and cor
// align every bone's turn to the first's, and a point with no centre follows
// the first alone. So that a rule that kept the bones' own order would fail,
// some points' heaviest bone is not their lowest.
TEST(HeatBindings, ListTheHeaviestBoneFirst)
{
    reset_demo_state();
    BindPose bind = bind_skin(start_demo_figure(), start_pose());
    std::vector<const Binding *> bindings;
    for (const Binding &b : bind.heat_points)
        bindings.push_back(&b);
    for (const Binding &b : bind.heat_interior_points)
        bindings.push_back(&b);
    ASSERT_EQ(bindings.size(), bind.mesh.vertices.size());
    int heaviest_not_lowest = 0;
    for (size_t v = 0; v < bindings.size(); v++) {
        const std::vector<Influence> &influences = bindings[v]->influences;
        int bones = 0, lowest = -1;
        for (int j = 0; j < bind.heat_weights.cols(); j++)
            if (bind.heat_weights(v, j) > 0) {
                bones++;
                lowest = lowest < 0 ? j : lowest;
            }
        ASSERT_EQ((int)influences.size(), bones) << "vertex " << v;
        for (size_t k = 0; k < influences.size(); k++) {
            EXPECT_EQ(influences[k].weight, bind.heat_weights(v, influences[k].bone)) << "vertex " << v;
            if (k > 0) {
                const Influence &before = influences[k - 1], &now = influences[k];
                EXPECT_TRUE(before.weight > now.weight || (before.weight == now.weight && before.bone < now.bone))
                    << "vertex " << v << " influence " << k;
            }
        }
        heaviest_not_lowest += influences[0].bone != lowest;
    }
    EXPECT_GT(heaviest_not_lowest, 10);
}

}  // namespace
