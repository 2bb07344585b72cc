// The placements: agreement in the bind pose and under a rigid move of the
// whole figure, linear blend, dual quaternions and centres of rotation
// against closed forms, the binding to the demo's zones, and where the
// centres lie.

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/ring.hpp>

#include "figure/pose.h"
#include "model/rotate.h"
#include "skinning/placement.h"
#include "skinning/skinning.h"
#include "model/bones.h"
#include "model/skin.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

const double PI = 3.14159265358979323846;

TEST(Skinning, AllMethodsGiveTheDemoOutlineInTheStartPose)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    Outline demo = current_outline(*figure);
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

// Every kind of weights of the demo's figure: each row of its table a
// partition of 1 in [0, 1]; the bbw and heat kinds solved, not the zones in
// their place.
TEST(Skinning, EveryKindOfWeightsIsAPartitionOfUnity)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    EXPECT_EQ(bind.heat_error, "");
    EXPECT_EQ(bind.bbw_error, "");
    EXPECT_FALSE(weight_kind_available(WEIGHTS_FILE, bind));  // the demo's figure has no weights of its own
    for (int kind = 0; kind < WEIGHT_KIND_COUNT; kind++) {
        if (!weight_kind_available((WeightKind)kind, bind))
            continue;
        SCOPED_TRACE(weight_kind_names[kind]);
        const WeightTable &weights = weight_table(bind, (WeightKind)kind);
        ASSERT_EQ(weights.rows(), (long)bind.mesh.vertices.size());
        ASSERT_EQ(weights.cols(), (long)bind.frames.size());
        for (long i = 0; i < weights.rows(); i++) {
            EXPECT_NEAR(weights.row(i).sum(), 1, 1e-12) << "vertex " << i;
            EXPECT_GE(weights.row(i).minCoeff(), 0) << "vertex " << i;
            EXPECT_LE(weights.row(i).maxCoeff(), 1) << "vertex " << i;
        }
        if (kind != WEIGHTS_ZONES)
            EXPECT_FALSE(weights.isApprox(bind.zone_weights));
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

// Every bone making the same turn and move is a rigid move of the whole
// figure: each blend must then move every point by it too.
TEST(Skinning, BlendsMoveARigidlyMovedFigureRigidly)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    double turn = 37 * PI / 180;
    RigidMove whole = {cos(turn), sin(turn), 1.5, -2.25};
    std::vector<RigidMove> moves(figure->bones.size(), whole);
    for (Method method : {METHOD_LBS, METHOD_DQS, METHOD_COR}) {
        std::vector<PlacedPoint> placed;
        place_by_moves(method, moves, bind, &placed);
        ASSERT_EQ(placed.size(), figure->skin.size());
        for (size_t i = 0; i < placed.size(); i++) {
            PlanePoint base = apply_move(whole, bind.points[i].base),
                       skin = apply_move(whole, bind.points[i].skin);
            ASSERT_NEAR(placed[i].base.x(), base.x(), 1e-9) << method_names[method] << " point " << i;
            ASSERT_NEAR(placed[i].base.y(), base.y(), 1e-9) << method_names[method] << " point " << i;
            ASSERT_NEAR(placed[i].skin.x(), skin.x(), 1e-9) << method_names[method] << " point " << i;
            ASSERT_NEAR(placed[i].skin.y(), skin.y(), 1e-9) << method_names[method] << " point " << i;
        }
    }
}

// The fixture of ClosedFormAtARightAngle: about the joint itself, both bones'
// moves turn the point about the one place they agree on, as dual
// quaternions do; a point of one bone alone goes with it, wherever its
// centre.
TEST(Skinning, CentreOfRotationAgainstItsClosedForms)
{
    Frame bind[2] = {{0, 0, 1, 0}, {1, 0, 1, 0}};
    Frame now[2] = {{0, 0, 1, 0}, {1, 0, 0, 1}};
    RigidMove moves[2] = {move_between(bind[0], now[0]), move_between(bind[1], now[1])};
    PlanePoint joint(1, 0);
    struct JointCase {
        const char *name;
        PlanePoint p;
        Influence influences[2];
    };
    const JointCase at_joint[] = {
        {"halves", {1, 0.5}, {{0, 0.5}, {1, 0.5}}},
        {"mostly_the_first", {0.6, -0.3}, {{0, 0.8}, {1, 0.2}}},
        {"mostly_the_second", {1.7, 0.4}, {{1, 0.9}, {0, 0.1}}},
    };
    for (const JointCase &c : at_joint) {
        SCOPED_TRACE(c.name);
        PlanePoint about = blend_about_centre(c.p, joint, c.influences, 2, moves);
        PlanePoint dual = blend_dual_quaternion(c.p, c.influences, 2, moves);
        EXPECT_NEAR(about.x(), dual.x(), 1e-12);
        EXPECT_NEAR(about.y(), dual.y(), 1e-12);
    }
    Influence alone = {1, 1.0};
    PlanePoint p(1.5, 0.25);
    for (PlanePoint centre : {joint, PlanePoint(1.5, 0), PlanePoint(-3, 7)}) {
        PlanePoint about = blend_about_centre(p, centre, &alone, 1, moves);
        PlanePoint rigid = apply_move(moves[1], p);
        EXPECT_NEAR(about.x(), rigid.x(), 1e-12);
        EXPECT_NEAR(about.y(), rigid.y(), 1e-12);
    }
}

TEST(Skinning, WeightSimilarity)
{
    struct SimilarityCase {
        const char *name;
        double a[BONE_COUNT], b[BONE_COUNT];
        double expected;
    };
    const SimilarityCase cases[] = {
        // The pair (0, 1) counted both ways, the exponent 0.
        {"same_halves", {0.5, 0.5, 0, 0}, {0.5, 0.5, 0, 0}, 2 * pow(0.5, 4)},
        // 0.5 x 0.1 - 0.5 x 0.9 = -0.4, over sigma 0.1: exp(-16).
        {"unlike", {0.5, 0.5, 0, 0}, {0.9, 0.1, 0, 0}, 2 * 0.25 * 0.09 * exp(-16)},
        // Bones 1, 2 and 3 alike: three pairs, both ways.
        {"three_bones",
         {0, 0.5, 0.25, 0.25},
         {0, 0.5, 0.25, 0.25},
         2 * (0.5 * 0.25 * 0.5 * 0.25 * 2 + 0.25 * 0.25 * 0.25 * 0.25)},
        {"one_bone_alone", {0, 0, 1, 0}, {0, 0.5, 0.5, 0}, 0},
    };
    for (const SimilarityCase &c : cases)
        EXPECT_NEAR(weight_similarity(c.a, c.b, BONE_COUNT), c.expected, 1e-15) << c.name;
}

// Against the sum written out, for weights of unlike pairs (each pair its
// own exponential) over few shared bones and over more than the likeness
// of pairs is kept for.
TEST(Skinning, WeightSimilarityOverManyBones)
{
    const int bones = 12;
    for (int shared : {3, 8, 9, 12}) {
        double a[bones] = {}, b[bones] = {};
        for (int j = 0; j < shared; j++) {
            a[j] = 1.0 / shared;
            b[j] = (j + 1) / (shared * (shared + 1) / 2.0);
        }
        b[bones - 1] = 0.25;  // a bone a alone leaves out adds nothing
        double expected = 0;
        for (int j = 0; j < shared; j++)
            for (int k = 0; k < shared; k++)
                if (j != k) {
                    double cross = (a[j] * b[k] - a[k] * b[j]) / SIMILARITY_SIGMA;
                    expected += a[j] * a[k] * b[j] * b[k] * exp(-cross * cross);
                }
        EXPECT_NEAR(weight_similarity(a, b, bones), expected, 1e-14 * expected) << shared << " shared bones";
    }
}

// Each centre is an average of outline midpoints; it must still lie within
// the figure, where the bones it blends meet. A point of one bone alone has
// none and moves with its bone in any pose.
TEST(Skinning, CentresLieInsideTheStartOutline)
{
    namespace bg = boost::geometry;
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    Outline start = current_outline(*figure);
    bg::model::ring<PlanePoint, false, false> ring(start.begin(), start.end());
    int centres = 0, alone = 0;
    for (int i = 0; i < SKIN_COUNT; i++) {
        const Binding &b = bind.points[i];
        if (!b.has_centre) {
            EXPECT_EQ(b.influences.size(), 1u) << "point " << i;
            alone++;
            continue;
        }
        centres++;
        EXPECT_TRUE(bg::within(b.centre, ring))
            << "point " << i << " (" << b.centre.x() << ", " << b.centre.y() << ")";
    }
    EXPECT_GT(centres, SKIN_COUNT / 2);
    EXPECT_GT(alone, 0);

    select_pivot(1, 1);
    turn_joint(selected_bone, joint_side, 30);
    Pose pose = capture_pose(*figure, "turned", 0, 1, 30);
    std::vector<PlacedPoint> placed;
    place_pose(METHOD_COR, pose, bind, &placed);
    for (size_t i = 0; i < placed.size(); i++) {
        const Binding &b = bind.points[i];
        if (b.has_centre)
            continue;
        RigidMove move = move_between(bind.frames[b.influences[0].bone],
                                      frame_of(pose.bones[b.influences[0].bone]));
        PlanePoint skin = apply_move(move, b.skin);
        EXPECT_NEAR(placed[i].skin.x(), skin.x(), 1e-12) << "point " << i;
        EXPECT_NEAR(placed[i].skin.y(), skin.y(), 1e-12) << "point " << i;
    }
}

// Every centre worked out here from the demo's own outline and zones, the
// formula written out once more as the check: the mean of the outline's
// edge midpoints, each weighted by its length and by the likeness of its
// weights (its two ends' mean) to the point's. The start outline's edges are
// of unequal lengths, and some points lie just inside a zone's edge, where
// the neighbour's weight is nearly 0: both must count as the formula says.
TEST(Skinning, CentresAreTheMeanOfTheLikeWeightedEdgeMidpoints)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    // Each point's weights, from the zones as the demo places the skin.
    double weights[SKIN_COUNT][BONE_COUNT] = {};
    double nearest_edge = 0;  // the largest r of any point in a zone
    for (int i = 0; i < SKIN_COUNT; i++) {
        int b = bone_index(*figure, figure->skin[i].bone);
        weights[i][b] = 1;
        for (int side = 0; side < 2; side++) {
            int neighbour = side ? b + 1 : b - 1;
            double r;
            if (neighbour < 0 || neighbour >= BONE_COUNT ||
                !zone_share(figure->skin[i].t, &figure->bones[b], side, &r))
                continue;
            weights[i][neighbour] += 0.5 * (1 - r);
            weights[i][b] -= 0.5 * (1 - r);
            nearest_edge = std::max(nearest_edge, r);
        }
    }
    Outline ring = current_outline(*figure);  // the figure's skin is in ring order
    size_t n = ring.size();
    double shortest = 1e9, longest = 0;
    for (size_t e = 0; e < n; e++) {
        double length = hypot(ring[(e + 1) % n].x() - ring[e].x(), ring[(e + 1) % n].y() - ring[e].y());
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    EXPECT_GT(longest, 1.5 * shortest);
    EXPECT_GT(nearest_edge, 0.9);

    int centres = 0;
    for (int i = 0; i < SKIN_COUNT; i++) {
        double total = 0, x = 0, y = 0;
        for (size_t e = 0; e < n; e++) {
            const PlanePoint &a = ring[e], &b = ring[(e + 1) % n];
            double edge[BONE_COUNT];
            for (int j = 0; j < BONE_COUNT; j++)
                edge[j] = (weights[e][j] + weights[(e + 1) % n][j]) / 2;
            double like = 0;
            for (int j = 0; j < BONE_COUNT; j++)
                for (int k = 0; k < BONE_COUNT; k++)
                    if (j != k)
                        like += weights[i][j] * weights[i][k] * edge[j] * edge[k] *
                                exp(-pow((weights[i][j] * edge[k] - weights[i][k] * edge[j]) / 0.1, 2));
            double share = like * hypot(b.x() - a.x(), b.y() - a.y());
            total += share;
            x += share * (a.x() + b.x()) / 2;
            y += share * (a.y() + b.y()) / 2;
        }
        const Binding &bound = bind.points[i];
        ASSERT_EQ(bound.has_centre, total > 0) << "point " << i;
        if (!bound.has_centre)
            continue;
        centres++;
        EXPECT_NEAR(bound.centre.x(), x / total, 1e-9) << "point " << i;
        EXPECT_NEAR(bound.centre.y(), y / total, 1e-9) << "point " << i;
    }
    EXPECT_GT(centres, SKIN_COUNT / 2);
}

// A move and its negated (dual) quaternion are the same; a bone turned by
// more than half a turn must still blend the short way round.
TEST(Skinning, QuaternionBlendsTakeTheShortWayRound)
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
    // The turns about a centre blend as quaternions the same way.
    PlanePoint about = blend_about_centre(PlanePoint(1, 0), PlanePoint(0, 0), halves, 2, moves);
    EXPECT_NEAR(about.x(), -1, 1e-9);
    EXPECT_NEAR(about.y(), 0, 1e-9);
}

// Weights from the demo's zones in the start pose.
TEST(Skinning, BindsToTheNeighboursAcrossTheZones)
{
    struct BindCase {
        const char *name;
        int bone, index;
        int count;
        Influence influences[3];  // own bone and the neighbours across both its joints
    };
    const BindCase cases[] = {
        // t 0, right at the joint of bones 1 and 2: half and half.
        {"bone2_point0_at_the_joint", 2, 0, 2, {{2, 0.5}, {1, 0.5}}},
        // t 0.05 is past bone 0's start zone (0.01) anyway; its end zone
        // starts at 0.65.
        {"bone0_point0_no_zone", 0, 0, 1, {{0, 1}}},
        // End zone of bone 0: r = (1 - 0.71) / 0.35 as a float.
        {"bone0_point13_end_zone",
         0,
         13,
         2,
         {{0, 1 - 0.5 * (1 - (float)((1 - 0.71f) / 0.35f))}, {1, 0.5 * (1 - (float)((1 - 0.71f) / 0.35f))}}},
        // In both zones of bone 2 (t 0.4 < 0.51 and > 0.35).
        {"bone2_point7_both_zones",
         2,
         7,
         3,
         {{2, 1 - 0.5 * (1 - 0.4f / 0.51f) - 0.5 * (1 - (float)((1 - 0.4f) / 0.65f))},
          {1, 0.5 * (1 - 0.4f / 0.51f)},
          {3, 0.5 * (1 - (float)((1 - 0.4f) / 0.65f))}}},
    };
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    for (const BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The figure holds the skin in ring order: find the table's point there.
        const SkinPoint &entry = skin_table[c.bone * SKIN_PER_BONE + c.index];
        size_t k = 0;
        while (k < figure->skin.size() &&
               !(bone_index(*figure, figure->skin[k].bone) == c.bone && figure->skin[k].t == entry.t &&
                 figure->skin[k].offset == entry.offset))
            k++;
        ASSERT_LT(k, figure->skin.size());
        const Binding &b = bind.points[k];
        ASSERT_EQ((int)b.influences.size(), c.count);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(b.influences[i].bone, c.influences[i].bone);
            EXPECT_NEAR(b.influences[i].weight, c.influences[i].weight, 1e-7);
        }
    }
}

}  // namespace
