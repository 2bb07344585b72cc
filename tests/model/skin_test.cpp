// Placement of skin points at the start pose and in sharp bends, to the last
// bit in a few poses, the shrink thresholds of one zone step, and the lists
// and outline ring.

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "model/bones.h"
#include "model/rotate.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

const double PI = 3.14159265358979323846;

// A worked point: optionally one joint angle of its bone replaced before the
// point is placed again; then its axis point and vector.
struct WorkedPoint {
    const char *name;
    int bone, index;
    int override_side;  // -1: the start pose as it is
    float override_angle;
    double base_x, base_y, off_x, off_y;
    double length;  // checked when positive
};

const WorkedPoint worked_points[] = {
    {"no_zone", 0, 0, -1, 0, 0.15, 0.15, 0.056569, -0.056569, 0.08},
    {"start_zone_no_shrink", 1, 0, -1, 0, 3.02, 3.005, 0.318068, -0.566862, 0.65},
    {"at_the_joint", 2, 0, -1, 0, 7, 4, -0.070926, -0.646119, 0.65},
    {"both_zones", 2, 7, -1, 0, 7.8, 3.6, 0.260274, 0.595615, 0.65},
    {"end_zone", 0, 13, -1, 0, 2.13, 2.13, -0.417636, 0.458236, 0.62},
    // t equal to blend_start: outside the start zone, so straight.
    {"start_boundary", 3, 12, -1, 0, 9.65, 1.7, -0.357771, -0.178885, 0.4},
    // t just inside the end zone because 1 - blend_end is not rounded to float.
    {"end_boundary", 1, 11, -1, 0, 5.4, 3.6, -0.186752, 0.747010, 0.77},
    // Bone 0's end joint bent to -60: the negative side is inside and shrinks.
    {"sharp_bend_inner_bone0", 0, 19, 1, -60, 2.994, 2.994, -0.420429, -0.109962, 0.65 * 0.6685714},
    {"sharp_bend_outer_bone0", 0, 18, 1, -60, 2.988, 2.988, 0.629820, 0.160706, 0.65},
    // The same bend seen from bone 1's start joint: again the negative side.
    {"sharp_bend_inner_bone1", 1, 1, 0, 60, 3.028, 3.007, 0.308198, 0.310751, 0.65 * 0.6733333},
    {"sharp_bend_outer_bone1", 1, 0, 0, 60, 3.02, 3.005, -0.460474, -0.458763, 0.65},
};

class SkinPlacement : public ::testing::TestWithParam<WorkedPoint> {};

TEST_P(SkinPlacement, AxisPointAndVector)
{
    reset_demo_state();
    const WorkedPoint &w = GetParam();
    SkinPoint *point = &skin_table[SKIN_PER_BONE * w.bone + w.index];
    if (w.override_side >= 0) {
        bone_table[w.bone].joint_angle[w.override_side] = w.override_angle;
        place_skin_point(point);
    }
    const double tolerance = 1.5e-6;
    EXPECT_NEAR(point->base_x, w.base_x, tolerance);
    EXPECT_NEAR(point->base_y, w.base_y, tolerance);
    EXPECT_NEAR(point->off_x, w.off_x, tolerance);
    EXPECT_NEAR(point->off_y, w.off_y, tolerance);
    if (w.length > 0)
        EXPECT_NEAR(hypot(point->off_x, point->off_y), w.length, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Worked, SkinPlacement, ::testing::ValuesIn(worked_points),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SkinPlacement, DependsOnlyOnTheBoneNotOnEarlierContents)
{
    reset_demo_state();
    SkinPoint *point = &skin_table[SKIN_PER_BONE * 2 + 7];
    SkinPoint placed = *point;
    point->base_x = point->base_y = point->off_x = point->off_y = NAN;
    place_skin_point(point);
    EXPECT_EQ(point->base_x, placed.base_x);
    EXPECT_EQ(point->base_y, placed.base_y);
    EXPECT_EQ(point->off_x, placed.off_x);
    EXPECT_EQ(point->off_y, placed.off_y);
}

// One zone step on a unit vector: it turns by -turn degrees and is scaled by k.
struct ZoneStep {
    const char *name;
    float angle, side;
    double r;
    double turn, k;
};

const ZoneStep zone_steps[] = {
    {"right_angle_no_shrink", 90, 1, 0.25, 33.75, 1},
    {"just_under_right_angle_shrinks", 89.9f, 1, 0.25, 33.7875, 1 - 0.75 / 90},
    {"just_under_right_angle_outer_side", 89.9f, -1, 0.25, 33.7875, 1},
    {"negative_past_right_angle_no_shrink", -90.7f, -1, 0.25, -33.4875, 1},
    {"negative_sharp_inner_side", -45, -1, 0.25, -50.625, 0.625},
    {"negative_sharp_outer_side", -45, 1, 0.25, -50.625, 1},
    {"folded_flat_positive_side", 0, 1, 0.25, 67.5, 1},
    {"folded_flat_negative_side", 0, -1, 0.25, 67.5, 1},
    {"zero_side_never_shrinks", 45, 0, 0.25, 50.625, 1},
    {"at_the_joint_shrinks_to_n_over_90", 45, 1, 0, 67.5, 0.5},
    {"zone_edge_leaves_it_alone", 45, 1, 1, 0, 1},
    {"straight_positive", 180, 1, 0.25, 0, 1},
    {"straight_negative", -180, -1, 0.25, 0, 1},
};

class BendOffset : public ::testing::TestWithParam<ZoneStep> {};

TEST_P(BendOffset, TurnsThenShrinksInnerSideOfSharpBends)
{
    reset_demo_state();
    const ZoneStep &z = GetParam();
    const double x = 0.6, y = -0.8;
    SkinPoint point{};
    point.off_x = (float)x;
    point.off_y = (float)y;
    bend_offset(&point, z.r, z.angle, z.side);
    double c = cos(z.turn * PI / 180), s = sin(z.turn * PI / 180);
    EXPECT_NEAR(point.off_x, (x * c + y * s) * z.k, 2e-6);
    EXPECT_NEAR(point.off_y, (-x * s + y * c) * z.k, 2e-6);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, BendOffset, ::testing::ValuesIn(zone_steps),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Placement to the last bit
// ---------------------------------------------------------------------------

// A placed point as the rounding rules give it: every intermediate in double,
// rounded to float only where a value is stored, the end zone's r, the shrink's
// r, the turn, the library angle and k.
struct Placed {
    float base_x, base_y, off_x, off_y;
};

// One zone step: the turn from r_turn, the shrink from r_shrink.
void bend_by_the_rules(Placed *p, double r_turn, float r_shrink, float angle, float side)
{
    double straight = angle >= 0 ? 180.0 : -180.0;
    float turn = (float)(0.5 * (1.0 - r_turn) * (straight - (double)angle));
    float library_angle = (float)(-(double)turn * 0.7111111111111111);
    MATRIX_f rotation;
    float x, y, z;
    get_z_rotate_matrix_f(&rotation, library_angle);
    apply_matrix_f(&rotation, p->off_x, p->off_y, 0, &x, &y, &z);
    p->off_x = x;
    p->off_y = y;
    int n = abs((int)angle);
    if (n <= 89 && ((side > 0 && angle > 0) || (side < 0 && angle < 0))) {
        float k = (float)(1.0 - (1.0 - (double)r_shrink) * (1.0 - n * 0.011111111111111112));
        p->off_x = (float)((double)p->off_x * (double)k);
        p->off_y = (float)((double)p->off_y * (double)k);
    }
}

Placed place_by_the_rules(const SkinPoint &point, const Bone &b)
{
    double t = point.t, offset = point.offset;
    Placed p;
    p.base_x = (float)((double)b.x + (double)b.dx * t);
    p.base_y = (float)((double)b.y + (double)b.dy * t);
    p.off_x = (float)((double)b.dy * (double)b.inv_length * offset);
    p.off_y = (float)(-(double)b.dx * (double)b.inv_length * offset);
    if (t < (double)b.blend_start) {
        double r = t / (double)b.blend_start;
        bend_by_the_rules(&p, r, (float)r, b.joint_angle[0], (float)-offset);
    }
    if (t > 1.0 - (double)b.blend_end) {
        float r = (float)((1.0 - t) / (double)b.blend_end);
        bend_by_the_rules(&p, r, r, b.joint_angle[1], (float)offset);
    }
    return p;
}

struct Bend {
    int bone, side;
    double degrees;
};

// A pose: bends made one after another from the start pose.
struct Pose {
    const char *name;
    std::vector<Bend> bends;
};

// The sharp poses put inner-side points at small r in both zones of a joint,
// where a float 1 - r would lose bits.
const Pose poses[] = {
    {"start", {}},
    {"open_bends", {{0, 1, 120}, {1, 1, -100}, {2, 1, 165}}},
    {"sharp_first_joint", {{0, 1, -51.7}}},
    {"sharp_middle_and_last", {{1, 1, 35.3}, {2, 1, -42.7}}},
    {"all_sharp", {{0, 1, 44.3}, {1, 1, -30.7}, {2, 1, 11.3}}},
};

class SkinBitExact : public ::testing::TestWithParam<Pose> {};

TEST_P(SkinBitExact, EveryPointAsTheRoundingRulesPlaceIt)
{
    reset_demo_state();
    // Each bend is one turn, and all_sharp's folds joint 1 through shut,
    // which the limit refuses however wide the step: the limit is off while
    // the pose is set.
    joint_limit_on = 0;
    for (const Bend &bend : GetParam().bends)
        ASSERT_EQ(bend_joint_to(bend.bone, bend.side, bend.degrees), 1);
    joint_limit_on = 1;
    // rotate_bone carries the outer bones' skin rigidly; placement is what
    // is checked here, so every bone is placed afresh.
    if (!GetParam().bends.empty())
        for (int bone = 0; bone < BONE_COUNT; bone++)
            place_bone_skin(&bone_table[bone]);
    for (int i = 0; i < SKIN_COUNT; i++) {
        const SkinPoint &point = skin_table[i];
        Placed want = place_by_the_rules(point, *point.bone);
        SCOPED_TRACE("bone " + std::to_string(i / SKIN_PER_BONE) + " point " + std::to_string(i % SKIN_PER_BONE));
        EXPECT_EQ(point.base_x, want.base_x);
        EXPECT_EQ(point.base_y, want.base_y);
        EXPECT_EQ(point.off_x, want.off_x);
        EXPECT_EQ(point.off_y, want.off_y);
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, SkinBitExact, ::testing::ValuesIn(poses),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SkinLists, OutlineRingInItsOrder)
{
    reset_demo_state();
    std::vector<const SkinPoint *> expected;
    for (int bone = 0; bone < BONE_COUNT; bone++)
        for (int index = 0; index < SKIN_PER_BONE; index += 2)
            expected.push_back(&skin_table[SKIN_PER_BONE * bone + index]);
    for (int bone = BONE_COUNT - 1; bone >= 0; bone--)
        for (int index = SKIN_PER_BONE - 1; index >= 1; index -= 2)
            expected.push_back(&skin_table[SKIN_PER_BONE * bone + index]);

    ASSERT_EQ(outline_head, &skin_table[0]);
    const SkinPoint *point = outline_head;
    for (int step = 0; step < SKIN_COUNT; step++) {
        ASSERT_EQ(point, expected[step]) << "step " << step;
        point = point->outline_next;
    }
    EXPECT_EQ(point, outline_head);
}

TEST(SkinLists, EachBoneListsItsTwentyPointsInOrder)
{
    reset_demo_state();
    for (int bone = 0; bone < BONE_COUNT; bone++) {
        SCOPED_TRACE("bone " + std::to_string(bone));
        const SkinPoint *point = bone_table[bone].skin;
        for (int index = 0; index < SKIN_PER_BONE; index++) {
            ASSERT_EQ(point, &skin_table[SKIN_PER_BONE * bone + index]);
            EXPECT_EQ(point->bone, &bone_table[bone]);
            point = point->next;
        }
        EXPECT_EQ(point, nullptr);
    }
}

}  // namespace
