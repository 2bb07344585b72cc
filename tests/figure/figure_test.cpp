// The figure as a value: points bound to the nearest bone, the demo's
// figure built from its data exactly as the tables are, and a figure whose
// crossings do not depend on where it stands or which way it faces.

#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "skinning/placement.h"
#include "compare/poses.h"
#include "compare/report.h"
#include "skinning/skinning.h"
#include "figure/figure.h"
#include "figure/figure_file.h"
#include "support/demo_state.h"
#include "support/folder_files.h"

#include <nlohmann/json.hpp>

namespace {

// A chain along +x from (0, 0) to (2, 0), then up to (2, -2) (y down: the
// second bone turns toward -y).
const std::vector<ChainJoint> ELBOW = {{0, 0}, {2, 0}, {2, -2}};

TEST(BindToChain, NearestBoneItsPlaceAndItsSide)
{
    struct BindCase {
        const char *name;
        double x, y;
        ChainBinding expected;
    };
    const BindCase cases[] = {
        // The normal is (dy, -dx) / length: (0, -1) along the first bone.
        {"above_the_first_bone", 0.5, -0.25, {0, 0.25, 0.25}},
        {"below_the_first_bone", 1.5, 0.5, {0, 0.75, -0.5}},
        // Past the chain's start: the projection runs below 0.
        {"before_the_start", -0.5, 0.1, {0, -0.25, -0.1}},
        // The second bone's normal is (-2, 0) / 2: -x.
        {"left_of_the_second_bone", 1.5, -1, {1, 0.5, 0.5}},
        {"past_the_free_end", 2.25, -2.5, {1, 1.25, -0.25}},
        // As near the joint from either bone: the lower index takes it.
        {"tie_at_the_joint", 2.5, 0.5, {0, 1.25, -0.5}},
    };
    for (const BindCase &c : cases) {
        SCOPED_TRACE(c.name);
        ChainBinding b = bind_to_chain(ELBOW, c.x, c.y);
        EXPECT_EQ(b.bone, c.expected.bone);
        EXPECT_NEAR(b.t, c.expected.t, 1e-12);
        EXPECT_NEAR(b.offset, c.expected.offset, 1e-12);
    }
}

// build_figure links and places exactly as init_bones and init_skin do:
// the demo's figure from its data is the tables, bit for bit, around the
// same ring.
TEST(BuildFigure, MakesTheDemosTablesFromTheirData)
{
    reset_demo_state();
    Figure figure = build_figure(demo_figure_data());
    ASSERT_EQ(figure.bones.size(), (size_t)BONE_COUNT);
    for (int i = 0; i < BONE_COUNT; i++) {
        const Bone &a = figure.bones[i], &b = bone_table[i];
        SCOPED_TRACE("bone " + std::to_string(i));
        float fa[] = {a.x, a.y, a.dx, a.dy, a.blend_start, a.blend_end, a.joint_angle[0], a.joint_angle[1], a.inv_length};
        float fb[] = {b.x, b.y, b.dx, b.dy, b.blend_start, b.blend_end, b.joint_angle[0], b.joint_angle[1], b.inv_length};
        EXPECT_EQ(memcmp(fa, fb, sizeof fa), 0);
        EXPECT_EQ(a.link[0] ? bone_index(figure, a.link[0]) : -1, b.link[0] ? (int)(b.link[0] - bone_table) : -1);
        EXPECT_EQ(a.link[1] ? bone_index(figure, a.link[1]) : -1, b.link[1] ? (int)(b.link[1] - bone_table) : -1);
    }
    ASSERT_EQ(figure.skin.size(), (size_t)SKIN_COUNT);
    const SkinPoint *table = outline_head;
    for (size_t k = 0; k < figure.skin.size(); k++, table = table->outline_next) {
        const SkinPoint &p = figure.skin[k];
        SCOPED_TRACE("ring place " + std::to_string(k));
        EXPECT_EQ(bone_index(figure, p.bone), (int)(table->bone - bone_table));
        float fa[] = {p.t, p.offset, p.base_x, p.base_y, p.off_x, p.off_y};
        float fb[] = {table->t, table->offset, table->base_x, table->base_y, table->off_x, table->off_y};
        EXPECT_EQ(memcmp(fa, fb, sizeof fa), 0);
        EXPECT_EQ(p.outline_next, &figure.skin[(k + 1) % figure.skin.size()]);
    }
    EXPECT_EQ(table, outline_head);
    // Each bone's list holds its own points, as many as the table gives it.
    for (const Bone &bone : figure.bones) {
        int count = 0;
        for (const SkinPoint *p = bone.skin; p; p = p->next, count++)
            EXPECT_EQ(p->bone, &bone);
        EXPECT_EQ(count, SKIN_PER_BONE);
    }
}

// Every row's crossings, for every method, of a figure file's text.
std::vector<int> crossings_of(const std::string &text)
{
    FigureData data;
    std::string problem;
    EXPECT_TRUE(parse_figure(text, "figure", &data, &problem)) << problem;
    Figure figure = build_figure(data);
    start_figure(&figure);
    BindPose bind = bind_skin(&figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(&figure);
    std::vector<int> counts;
    for (const PoseMeasures &measure : measure_poses(poses, bind))
        for (const Measure &m : measure.methods)
            counts.push_back(m.crossings);
    return counts;
}

// A shipped figure and a copy of its file turned a quarter turn and moved:
// the same rows, the same crossings in each, for every method. The sweep of
// find_crossings runs along the other axis of the copy. (The model turns in
// float, so the copy's poses differ in their last bits; where the automatic
// control curls a long chain through itself, as the tail's does in a few
// poses, edges lie within those bits of each other and may count
// differently. The arm and the finger keep clear of that. The heat weights
// and Direct Delta Mush are left out: they come from the figure's mesh,
// which the mesher refines in an order of the points' coordinates, so the
// turned copy has other triangles inside.)
TEST(FigureFile, CrossingsHoldUnderARigidMove)
{
    for (const char *name : {"arm", "finger"}) {
        SCOPED_TRACE(name);
        reset_demo_state();
        std::string text = contents(std::string(FIGURES_DIR "/") + name + ".json");
        nlohmann::json file = nlohmann::json::parse(text);
        for (const char *field : {"joints", "outline"})
            for (nlohmann::json &point : file[field]) {
                double x = point[0], y = point[1];
                point = {5 - y, x - 3};
            }
        std::vector<int> counts = crossings_of(text), turned = crossings_of(file.dump());
        ASSERT_EQ(counts.size(), turned.size());
        int crossed = 0;
        for (size_t i = 0; i < counts.size(); i++) {
            if (i % METHOD_COUNT > METHOD_COR)
                continue;
            ASSERT_EQ(counts[i], turned[i]) << "row " << i / METHOD_COUNT << " method "
                                            << method_names[i % METHOD_COUNT];
            crossed += counts[i] > 0;
        }
        EXPECT_GT(crossed, 0);  // the rows do cross somewhere
    }
}

}  // namespace
