// The measures over the program's own pose sets: the crossing count agrees
// with Boost's simplicity, the demo never folds within the limit, and linear
// blend skinning shows its collapse.

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "geometry/measures.h"
#include "skinning/placement.h"
#include "compare/poses.h"
#include "compare/report.h"
#include "skinning/skinning.h"
#include "model/rotate.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

struct PoseSets : public ::testing::Test {
    static void SetUpTestSuite()
    {
        reset_demo_state();
        figure = start_demo_figure();
        bind = new BindPose(bind_skin(figure, start_pose()));
        poses = new std::vector<Pose>(build_pose_sets(figure));
        // The two methods whose measures the tests below read; the others'
        // (the ideal's above all) would cost most of the suite's time.
        measures = new std::vector<PoseMeasures>(measure_poses(*poses, *bind, {METHOD_DEMO, METHOD_LBS}));
    }
    static void TearDownTestSuite()
    {
        delete bind;
        delete poses;
        delete measures;
    }
    static Figure *figure;
    static BindPose *bind;
    static std::vector<Pose> *poses;
    static std::vector<PoseMeasures> *measures;
};

Figure *PoseSets::figure;
BindPose *PoseSets::bind;
std::vector<Pose> *PoseSets::poses;
std::vector<PoseMeasures> *PoseSets::measures;

// A turn in degrees, brought into (-180, 180].
double wrapped(double degrees)
{
    return degrees - 360 * ceil((degrees - 180) / 360);
}

bool in_set(const Pose &pose, const char *set)
{
    return strcmp(pose.set, set) == 0;
}

TEST_F(PoseSets, SetsHoldTheirPoses)
{
    const char *names[] = {"sweep", "stress", "auto", "curl", "curl-stress"};
    int counts[5] = {0, 0, 0, 0, 0};
    for (const Pose &pose : *poses) {
        int set = 0;
        while (set < 4 && !in_set(pose, names[set]))
            set++;
        EXPECT_TRUE(in_set(pose, names[set])) << pose.set;
        counts[set]++;
    }
    // The start pose, then each joint both ways until the limit: well over
    // 20 steps per run and fewer than a full turn.
    EXPECT_GT(counts[0], 1 + 6 * 20);
    EXPECT_LT(counts[0], 1 + 6 * 256);
    EXPECT_GT(counts[1], 6 * 10);
    EXPECT_EQ(counts[2], AUTO_STEPS / AUTO_EVERY);
    EXPECT_GT(counts[3], 2 * 10);
    EXPECT_GT(counts[4], 2 * 10);
    for (const Pose &pose : *poses) {
        if (!in_set(pose, "stress"))
            continue;
        float angle = pose_angle(pose, pose.joint);
        EXPECT_LE(fabs(angle), JOINT_LIMIT + 1) << "stress pose " << pose.index;
        EXPECT_GE(fabs(angle), STRESS_END_ANGLE) << "stress pose " << pose.index;
    }
}

// The curl turns every inner joint by the same step at once, within the
// limit while no joint refuses, then each joint on by the bare turn until it
// is as folded as the stress set goes, and no further.
TEST_F(PoseSets, TheCurlTurnsEveryJointTogether)
{
    const Pose &start = start_pose();
    const int joints = (int)start.bones.size() - 1;
    const double unit = 360.0 / 256;
    std::vector<const Pose *> last_of_way;
    for (size_t i = 0; i < poses->size(); i++) {
        const Pose &pose = (*poses)[i];
        bool within = in_set(pose, "curl"), past = in_set(pose, "curl-stress");
        if (!within && !past)
            continue;
        EXPECT_EQ(pose.joint, CURL_JOINT);
        EXPECT_EQ(pose_past_limit(pose), past);
        for (int j = 0; j < joints; j++) {
            float angle = pose_angle(pose, j);
            EXPECT_GE(fabs(angle), STRESS_END_ANGLE) << pose.set << " " << pose.index << " joint " << j;
            if (within)
                EXPECT_GT(fabs(angle), JOINT_LIMIT - unit) << "curl " << pose.index << " joint " << j;
        }
        if (within) {
            // Every joint turned by the same whole number of steps.
            double turned = wrapped(pose_angle(pose, 0) - pose_angle(start, 0));
            double steps = round(turned / unit);
            EXPECT_NEAR(turned, steps * unit, 1e-3) << "curl " << pose.index;
            for (int j = 1; j < joints; j++)
                EXPECT_NEAR(wrapped(pose_angle(pose, j) - pose_angle(start, j)), turned, 1e-3)
                    << "curl " << pose.index << " joint " << j;
        }
        if (past && (i + 1 == poses->size() || (*poses)[i + 1].step != pose.step))
            last_of_way.push_back(&pose);
    }
    ASSERT_EQ(last_of_way.size(), 2u);  // one end for each way
    for (const Pose *end : last_of_way)
        for (int j = 0; j < joints; j++)
            EXPECT_LT(fabs(pose_angle(*end, j)), STRESS_END_ANGLE + unit) << "joint " << j;
}

TEST_F(PoseSets, NoCrossingExactlyWhenBoostFindsTheOutlineSimple)
{
    int crossed = 0;
    for (const Pose &pose : *poses)
        for (int m = 0; m < METHOD_COUNT; m++) {
            Placement placement;
            place_and_measure((Method)m, pose, *bind, &placement);
            bool none = placement.crossings.empty();
            const Outline &outline = placement.outline;
            crossed += !none;
            ASSERT_EQ(none, outline_is_simple(outline)) << pose.set << " " << pose.index << " " << method_names[m];
        }
    EXPECT_GT(crossed, 0);  // both answers occur
}

TEST_F(PoseSets, DemoNeverCrossesWithinTheLimit)
{
    for (size_t i = 0; i < poses->size(); i++)
        if (in_set((*poses)[i], "sweep"))
            EXPECT_EQ((*measures)[i].methods[METHOD_DEMO].crossings, 0) << "sweep pose " << (*poses)[i].index;
}

// Along each sweep, every step that bends the joint further costs linear
// blending area, and a good part of it by the limit; past the limit it folds.
// (Turned against its start bend, a joint first straightens: those steps
// are not counted.)
TEST_F(PoseSets, LinearBlendCollapses)
{
    for (int joint = 0; joint < inner_joints(*figure); joint++)
        for (float step : {SWEEP_STEP, -SWEEP_STEP}) {
            SCOPED_TRACE("joint " + std::to_string(joint) + (step > 0 ? " turned +" : " turned -"));
            const Pose *previous = &start_pose();
            double last = 1;
            int bending = 0;
            for (size_t i = 0; i < poses->size(); i++) {
                const Pose &pose = (*poses)[i];
                if (!in_set(pose, "sweep") || pose.joint != joint || pose.step != step)
                    continue;
                double area = (*measures)[i].methods[METHOD_LBS].area_ratio;
                if (fabs(joint_bend(pose_angle(pose, joint))) > fabs(joint_bend(pose_angle(*previous, joint)))) {
                    EXPECT_LT(area, last) << "sweep pose " << pose.index;
                    bending++;
                }
                previous = &pose;
                last = area;
            }
            EXPECT_GT(bending, 20);
            EXPECT_LT(last, 0.96) << "at the limit";
        }

    std::vector<bool> crossed(inner_joints(*figure), false);
    for (size_t i = 0; i < poses->size(); i++)
        if (in_set((*poses)[i], "stress") && (*measures)[i].methods[METHOD_LBS].crossings > 0)
            crossed[(*poses)[i].joint] = true;
    for (int joint = 0; joint < inner_joints(*figure); joint++)
        EXPECT_TRUE(crossed[joint]) << "joint " << joint;
}

// Under automatic control each joint stays within the limit unless a step
// overshoots it; with every joint within it, a crossing of the demo's
// outline can only be the chain curling onto itself: edges of bones two or
// more places apart.
TEST_F(PoseSets, AutomaticPosesCrossOnlyWhereTheChainCurlsOrOvershoots)
{
    int curled = 0;
    for (size_t i = 0; i < poses->size(); i++) {
        const Pose &pose = (*poses)[i];
        if (!in_set(pose, "auto"))
            continue;
        bool overshot = false;
        for (int joint = 0; joint < inner_joints(*figure); joint++)
            overshot |= abs((int)pose_angle(pose, joint)) <= JOINT_LIMIT;
        Placement placement;
        place_and_measure(METHOD_DEMO, pose, *bind, &placement);
        const std::vector<Crossing> &crossings = placement.crossings;
        curled += !overshot && !crossings.empty();
        if (overshot)
            continue;
        size_t n = figure->skin.size();
        for (const Crossing &c : crossings)
            for (size_t p : {c.edge_a, (c.edge_a + 1) % n})
                for (size_t q : {c.edge_b, (c.edge_b + 1) % n})
                    EXPECT_GT(
                        abs(bone_index(*figure, figure->skin[p].bone) - bone_index(*figure, figure->skin[q].bone)),
                        1)
                        << "auto pose " << pose.index;
    }
    EXPECT_GT(curled, 0);  // the set does hold curled poses
}

}  // namespace
