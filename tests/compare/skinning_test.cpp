// The three placements: agreement in the bind pose, linear blend and dual
// quaternions against closed forms, and the binding to the demo's zones.

#include <gtest/gtest.h>
#include <math.h>

#include "compare/poses.h"
#include "compare/placement.h"
#include "compare/skinning.h"
#include "support/demo_state.h"

namespace {

const double PI = 3.14159265358979323846;

TEST(Skinning, AllMethodsGiveTheDemoOutlineInTheStartPose)
{
    reset_demo_state();
    start_figure();
    BindPose bind = bind_skin(start_pose());
    Outline demo = current_outline();
    ASSERT_EQ(demo.size(), (size_t)SKIN_COUNT);
    for (int m = 0; m < METHOD_COUNT; m++) {
        Placement placement;
        place_and_measure((Method)m, start_pose(), bind, &placement);
        const Outline &outline = placement.outline;
        ASSERT_EQ(outline.size(), demo.size()) << method_names[m];
        for (size_t i = 0; i < demo.size(); i++) {
            EXPECT_NEAR(outline[i].x(), demo[i].x(), 1e-6) << method_names[m] << " corner " << i;
            EXPECT_NEAR(outline[i].y(), demo[i].y(), 1e-6) << method_names[m] << " corner " << i;
        }
    }
}

// Two bones along +x meeting at (1, 0); the second turns by 90 degrees about
// the joint. A point 0.5 off the joint, bound half to each bone: its two
// rigid images are 90 degrees apart about the joint.
TEST(Skinning, ClosedFormAtARightAngle)
{
    Frame bind[2] = {{0, 0, 1, 0}, {1, 0, 1, 0}};
    Frame now[2] = {{0, 0, 1, 0}, {1, 0, 0, 1}};
    RigidMove moves[2] = {move_between(bind[0], now[0]), move_between(bind[1], now[1])};
    Influence halves[2] = {{0, 0.5}, {1, 0.5}};
    PlanePoint p(1, 0.5);

    PlanePoint turned = apply_move(moves[1], p);
    EXPECT_NEAR(turned.x(), 0.5, 1e-12);
    EXPECT_NEAR(turned.y(), 0, 1e-12);

    // Linear blend: the midpoint of (1, 0.5) and (0.5, 0), pulled in toward
    // the joint by cos 45 degrees.
    PlanePoint linear = blend_linear(p, halves, 2, moves);
    EXPECT_NEAR(linear.x(), 0.75, 1e-12);
    EXPECT_NEAR(linear.y(), 0.25, 1e-12);
    EXPECT_NEAR(hypot(linear.x() - 1, linear.y()), 0.5 * cos(PI / 4), 1e-12);

    // Dual quaternions: half the turn about the joint, at full distance.
    PlanePoint dual = blend_dual_quaternion(p, halves, 2, moves);
    EXPECT_NEAR(hypot(dual.x() - 1, dual.y()), 0.5, 1e-12);
    EXPECT_NEAR(dual.x(), 1 - 0.5 * sin(PI / 4), 1e-12);
    EXPECT_NEAR(dual.y(), 0.5 * cos(PI / 4), 1e-12);
}

// A move and its negated dual quaternion are the same; a bone turned by more
// than half a turn must still blend the short way round.
TEST(Skinning, DualQuaternionBlendTakesTheShortWayRound)
{
    Frame bind[2] = {{0, 0, 1, 0}, {0, 0, 1, 0}};
    double a = 170 * PI / 180, b = -170 * PI / 180;
    Frame now[2] = {{0, 0, cos(a), sin(a)}, {0, 0, cos(b), sin(b)}};
    RigidMove moves[2] = {move_between(bind[0], now[0]), move_between(bind[1], now[1])};
    Influence halves[2] = {{0, 0.5}, {1, 0.5}};
    // Halfway between +170 and -170 the short way is 180: (1, 0) goes to (-1, 0).
    PlanePoint dual = blend_dual_quaternion(PlanePoint(1, 0), halves, 2, moves);
    EXPECT_NEAR(dual.x(), -1, 1e-9);
    EXPECT_NEAR(dual.y(), 0, 1e-9);
}

// Weights from the demo's zones in the start pose.
TEST(Skinning, BindsToTheNeighboursAcrossTheZones)
{
    struct BindCase {
        const char *name;
        int bone, index;
        int count;
        Influence influences[MAX_INFLUENCES];
    };
    const BindCase cases[] = {
        // t 0, right at the joint of bones 1 and 2: half and half.
        {"bone2_point0_at_the_joint", 2, 0, 2, {{2, 0.5}, {1, 0.5}}},
        // t 0.05 is past bone 0's start zone (0.01) anyway; its end zone
        // starts at 0.65.
        {"bone0_point0_no_zone", 0, 0, 1, {{0, 1}}},
        // End zone of bone 0: r = (1 - 0.71) / 0.35 as a float.
        {"bone0_point13_end_zone", 0, 13, 2, {{0, 1 - 0.5 * (1 - (float)((1 - 0.71f) / 0.35f))},
                                               {1, 0.5 * (1 - (float)((1 - 0.71f) / 0.35f))}}},
        // In both zones of bone 2 (t 0.4 < 0.51 and > 0.35).
        {"bone2_point7_both_zones", 2, 7, 3, {{2, 1 - 0.5 * (1 - 0.4f / 0.51f) - 0.5 * (1 - (float)((1 - 0.4f) / 0.65f))},
                                               {1, 0.5 * (1 - 0.4f / 0.51f)},
                                               {3, 0.5 * (1 - (float)((1 - 0.4f) / 0.65f))}}},
    };
    reset_demo_state();
    start_figure();
    BindPose bind = bind_skin(start_pose());
    for (const BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Binding &b = bind.points[c.bone * SKIN_PER_BONE + c.index];
        ASSERT_EQ(b.count, c.count);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(b.influences[i].bone, c.influences[i].bone);
            EXPECT_NEAR(b.influences[i].weight, c.influences[i].weight, 1e-7);
        }
    }
}

}  // namespace
