// The figure as a value: points bound to the nearest bone, the demo's
// figure built from its data exactly as the tables are, and a figure whose
// crossings do not depend on where it stands or which way it faces.

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>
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
        float fa[] = {a.x,         a.y, a.dx, a.dy, a.blend_start, a.blend_end, a.joint_angle[0], a.joint_angle[1],
                      a.inv_length};
        float fb[] = {b.x,         b.y, b.dx, b.dy, b.blend_start, b.blend_end, b.joint_angle[0], b.joint_angle[1],
                      b.inv_length};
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

// Every row's crossings, for every method, of a figure file's text, but for
// the auto set's.
std::vector<int> crossings_of(const std::string &text)
{
    FigureData data;
    std::string problem;
    EXPECT_TRUE(parse_figure(text, "figure", &data, &problem)) << problem;
    Figure figure = build_figure(data);
    start_figure(&figure);
    BindPose bind = bind_skin(&figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(&figure);
    poses.erase(
        std::remove_if(poses.begin(), poses.end(), [](const Pose &p) { return strcmp(p.set, "auto") == 0; }),
        poses.end());
    std::vector<int> counts;
    for (const PoseMeasures &measure : measure_poses(poses, bind))
        for (const Measure &m : measure.methods)
            counts.push_back(m.crossings);
    return counts;
}

// A shipped figure and a copy of its file turned a quarter turn and moved:
// the same rows of the sweep and stress sets, the same crossings in each,
// for every method. The sweep of find_crossings runs along the other axis of
// the copy. (The model turns in float, so the copy's poses differ in their
// last bits; where the automatic control curls a chain through itself, as
// the tail's does in a few poses and the finger's in one, edges lie within
// those bits of each other and may count differently: the auto set is left
// out. The heat weights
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
            ASSERT_EQ(counts[i], turned[i])
                << "row " << i / METHOD_COUNT << " method " << method_names[i % METHOD_COUNT];
            crossed += counts[i] > 0;
        }
        EXPECT_GT(crossed, 0);  // the rows do cross somewhere
    }
}

// A figure file's text from its parts: joints and outline as JSON arrays,
// and any other fields before them.
std::string figure_file_text(const std::string &joints, const std::string &outline, const std::string &more = "")
{
    return R"({"format": "velloran-figure 1", "name": "edge", )" + more + R"("joints": )" + joints +
           R"(, "outline": )" + outline + "}";
}

// count points [x, y] along a straight strip from x 0 to 4, out along the
// top and back along the bottom.
std::string strip_outline(int count)
{
    std::string points = "[";
    for (int k = 0; k < count; k++) {
        int half = count / 2, i = k < half ? k : count - 1 - k;
        char point[64];
        snprintf(point, sizeof point, "%s[%.9g, %s]", k ? ", " : "", 4.0 * i / (half - 1),
                 k < half ? "-0.5" : "0.5");
        points += point;
    }
    return points + "]";
}

const std::string STRIP_JOINTS = "[[0, 0], [2, 0], [4, 0]]";

// The ranges at their edges are taken: limits 0 and 179, 65 joints, 4,096
// points, coordinates at +-1e6, a file of exactly 16 MiB; a ring closed by
// repeating its first point has the repeat dropped. Every limit's sweeps end
// (a limit of 0 once turned for ever).
TEST(FigureFile, TakesTheRangesAtTheirEdges)
{
    std::string long_chain = "[", long_box = "[[0, -1], [64, -1], [64, 1], [0, 1]]";
    for (int i = 0; i <= 64; i++)
        long_chain += "[" + std::to_string(i) + ", 0]" + (i < 64 ? ", " : "]");
    std::string box = "[[0, -1], [4, -1], [4, 1], [0, 1]]";
    std::string small = figure_file_text(STRIP_JOINTS, box);
    struct EdgeCase {
        const char *name;
        std::string text;
        int limit;
        size_t joints, points;
    };
    const EdgeCase cases[] = {
        {"limit_0", figure_file_text(STRIP_JOINTS, box, R"("limit": 0, )"), 0, 3, 4},
        {"limit_minus_0", figure_file_text(STRIP_JOINTS, box, R"("limit": -0, )"), 0, 3, 4},
        {"limit_underflowing_to_0", figure_file_text(STRIP_JOINTS, box, R"("limit": 1e-400, )"), 0, 3, 4},
        {"limit_179", figure_file_text(STRIP_JOINTS, box, R"("limit": 179, )"), 179, 3, 4},
        {"joints_65", figure_file_text(long_chain, long_box), 55, 65, 4},
        {"points_4096", figure_file_text(STRIP_JOINTS, strip_outline(4096)), 55, 3, 4096},
        {"corners_at_1e6",
         figure_file_text("[[-1e6, 0], [0, 0], [1e6, 0]]", "[[-1e6, -1e6], [1e6, -1e6], [1e6, 1e6], [-1e6, 1e6]]"),
         55, 3, 4},
        {"binding_to_1e6",
         figure_file_text(STRIP_JOINTS, R"([[0, -1], {"bone": 1, "t": 499999, "offset": 1}, [4, 1]])"), 55, 3, 3},
        {"closed_by_repeating_the_first",
         figure_file_text(STRIP_JOINTS, "[[0, -1], [4, -1], [4, 1], [0, 1], [0, -1]]"), 55, 3, 4},
        {"closed_by_a_binding_to_the_first",
         figure_file_text(STRIP_JOINTS, R"([[0, -1], [4, -1], [4, 1], [0, 1], {"bone": 0, "t": 0, "offset": 1}])"),
         55, 3, 4},
        {"file_of_16_mib", small + std::string((16 << 20) - small.size(), '\n'), 55, 3, 4},
    };
    for (const EdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        reset_demo_state();
        FigureData data;
        std::string problem;
        ASSERT_TRUE(parse_figure(c.text, "edge", &data, &problem)) << problem;
        EXPECT_EQ(data.limit, c.limit);
        EXPECT_EQ(data.joints.size(), c.joints);
        EXPECT_EQ(data.outline.size(), c.points);
        if (c.points > 4 || c.joints > 3)
            continue;
        Figure figure = build_figure(data);
        start_figure(&figure);
        std::vector<Pose> poses = build_pose_sets(&figure);  // ends
        for (const Pose &pose : poses)
            if (!pose_past_limit(pose))
                EXPECT_GT(fabs(pose_angle(pose, 0)), 0.0) << pose.set << " " << pose.index;
    }
}

// A figure file read back is the figure written, bit for bit: the demo's, as
// --write-figure writes it, and one whose floats need 9 digits and whose
// joints need 17.
TEST(FigureFile, ReadsBackTheFigureItWrote)
{
    reset_demo_state();
    FigureData fine;
    fine.name = "fine";
    fine.joints = {{0.1 + 0.2, 0}, {2, 1.0 / 3}, {4.000000000000001, 0}};
    fine.blend = {{nextafterf(0.35f, 1), 0.333333343f}, {0.1f, nextafterf(0.01f, 0)}};
    fine.limit = 37;
    fine.outline = {
        {0, 0.100000024f, -0.5}, {1, nextafterf(0.5f, 1), -0.5f}, {1, 0.9f, 0.70000005f}, {0, 0.1f, 0.5f}};
    for (FigureData written : {demo_figure_data(), fine}) {
        SCOPED_TRACE(written.name);
        std::string text = figure_text(written);
        if (written.name == "fine") {
            EXPECT_NE(text.find("0.100000024"), std::string::npos)
                << text;  // 9 digits: 0.10000002 reads as another float
            EXPECT_NE(text.find("0.30000000000000004"), std::string::npos) << text;
        }
        FigureData read;
        std::string problem;
        ASSERT_TRUE(parse_figure(text, "written", &read, &problem)) << problem;
        EXPECT_EQ(read.name, written.name);
        EXPECT_EQ(read.limit, written.limit);
        ASSERT_EQ(read.joints.size(), written.joints.size());
        for (size_t i = 0; i < read.joints.size(); i++) {
            EXPECT_EQ(read.joints[i].x, written.joints[i].x) << "joint " << i;
            EXPECT_EQ(read.joints[i].y, written.joints[i].y) << "joint " << i;
        }
        Figure a = build_figure(written), b = build_figure(read);
        ASSERT_EQ(a.bones.size(), b.bones.size());
        for (size_t i = 0; i < a.bones.size(); i++) {
            const Bone &p = a.bones[i], &q = b.bones[i];
            float fp[] = {p.x, p.y, p.dx, p.dy, p.blend_start, p.blend_end, p.joint_angle[0], p.joint_angle[1]};
            float fq[] = {q.x, q.y, q.dx, q.dy, q.blend_start, q.blend_end, q.joint_angle[0], q.joint_angle[1]};
            EXPECT_EQ(memcmp(fp, fq, sizeof fp), 0) << "bone " << i;
        }
        ASSERT_EQ(a.skin.size(), b.skin.size());
        for (size_t k = 0; k < a.skin.size(); k++) {
            const SkinPoint &p = a.skin[k], &q = b.skin[k];
            float fp[] = {p.t, p.offset, p.base_x, p.base_y, p.off_x, p.off_y};
            float fq[] = {q.t, q.offset, q.base_x, q.base_y, q.off_x, q.off_y};
            EXPECT_EQ(memcmp(fp, fq, sizeof fp), 0) << "point " << k;
            EXPECT_EQ(bone_index(a, p.bone), bone_index(b, q.bone)) << "point " << k;
        }
    }
}

// A bone part of which lies outside the skin is named in one warning line;
// a free end reaching past the skin's tip is not (the demo's own figure's
// bones do, a little).
TEST(FigureFile, WarnsOfABoneThatSticksOut)
{
    const std::string box = "[[0, -1], [4, -1], [4, 1], [0, 1]]";
    struct WarnCase {
        const char *name;
        std::string text;
        std::string warning;
    };
    const WarnCase cases[] = {
        {"inside", figure_file_text(STRIP_JOINTS, box), ""},
        {"free_ends_past_the_tips", figure_file_text(STRIP_JOINTS, "[[0.5, -1], [3.5, -1], [3.5, 1], [0.5, 1]]"),
         ""},
        {"an_inner_joint_outside", figure_file_text("[[0, 0], [2, 3], [4, 0]]", box),
         "edge: warning: bones 1 and 2 (counted from 1) stick out of the skin in the bind pose"},
        {"through_a_notch",
         figure_file_text("[[0, 0], [2, 0], [4, 0], [6, 0]]",
                          "[[0, -1], [6, -1], [6, 1], [3.5, 1], [3, -0.5], [2.5, 1], [0, 1]]"),
         "edge: warning: bone 2 (counted from 1) sticks out of the skin in the bind pose"},
        // The free end's bone wholly outside takes the inner joint with it.
        {"a_free_end_bone_wholly_outside",
         figure_file_text(STRIP_JOINTS, "[[2.5, -1], [4, -1], [4, 1], [2.5, 1]]"),
         "edge: warning: bones 1 and 2 (counted from 1) stick out of the skin in the bind pose"},
    };
    for (const WarnCase &c : cases) {
        SCOPED_TRACE(c.name);
        reset_demo_state();
        FigureData data;
        std::string problem;
        ASSERT_TRUE(parse_figure(c.text, "edge", &data, &problem)) << problem;
        EXPECT_EQ(figure_warning(data, "edge"), c.warning);
    }
    reset_demo_state();
    EXPECT_EQ(figure_warning(demo_figure_data(), "demo"), "");
}

// What an error line repeats: control characters escaped, bytes that are
// not UTF-8 shown as such, cut at 40 characters (not bytes).
TEST(FigureFile, ShownTextEscapesAndCuts)
{
    struct ShownCase {
        std::string text, shown;
    };
    const ShownCase cases[] = {
        {"plain", "plain"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[2J\x7f", "\\u001b[2J\\u007f"},
        {"\xc2\x9b"
         "1m",
         "\\u009b1m"},                        // C1's CSI
        {"caf\xc3\xa9", "caf\xc3\xa9"},       // é stays
        {"\xff\xc3", "\\xff\\xc3"},           // no UTF-8
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {std::string(40, 'k'), std::string(40, 'k')},
        {std::string(41, 'k'), std::string(40, 'k') + "\u2026"},
        {std::string(39, 'k') + "\xc3\xa9\xc3\xa9", std::string(39, 'k') + "\xc3\xa9\u2026"},
    };
    for (const ShownCase &c : cases)
        EXPECT_EQ(shown_text(c.text), c.shown) << c.text;
}

// An [x, y] point starts where it is drawn: the demo's rule puts every point
// of the shipped drawn figures back there, within float's rounding, near
// their bent joints too (bound to the nearest bone alone, the rule moved
// them by up to 0.064 units, the arm's, 0.016 the tail's).
TEST(FigureFile, DrawnPointsStartWhereTheyAreDrawn)
{
    for (const char *name : {"arm", "tail", "finger", "eel"}) {
        SCOPED_TRACE(name);
        reset_demo_state();
        std::string text = contents(std::string(FIGURES_DIR "/") + name + ".json");
        nlohmann::json file = nlohmann::json::parse(text);
        FigureData data;
        std::string problem;
        ASSERT_TRUE(parse_figure(text, name, &data, &problem)) << problem;
        Figure figure = build_figure(data);
        Outline start = current_outline(figure);
        ASSERT_EQ(start.size(), file["outline"].size());
        double worst = 0;
        for (size_t k = 0; k < start.size(); k++) {
            double x = file["outline"][k][0], y = file["outline"][k][1];
            worst = std::max(worst, hypot(start[k].x() - x, start[k].y() - y));
        }
        EXPECT_LT(worst, 1e-5);
    }
}

}  // namespace
