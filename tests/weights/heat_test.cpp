// Bone-heat weights: three-vertex systems solved by hand (one whose obtuse
// corner makes a weight overshoot 1), the weights' sum, range and axes on a strip of two and of three bones, a
// bone outside the outline, the refusals, and the weights as a table.

#include <gtest/gtest.h>

#include "figure/pose.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"
#include "support/strip_mesh.h"
#include "weights/heat.h"

namespace {

// One triangle, v0 = (0, 0), v1 = (4, 0), v2 = (0, 4), its own outline;
// bone 0 from (1, 1) to (2, 1), bone 1 from (1, 1.5) to (1, 2).
//
// Nearest bones (all visible: the triangle is convex and holds the bones):
//   v0: bone 0 at (1, 1), d^2 = 2 (bone 1 at (1, 1.5): 3.25)     H = 1/2
//   v1: bone 0 at (2, 1), d^2 = 5 (bone 1 at (1, 1.5): 11.25)    H = 1/5
//   v2: bone 1 at (1, 2), d^2 = 5 (bone 0 at (1, 1): 10)         H = 1/5
// Mass: the area is 8, a third to each vertex, M = 8/3, so
//   M H = diag(4/3, 8/15, 8/15).
// Cotangent Laplacian: the corner at v0 is right (cot 0, edge v1 v2 gets
// 0), those at v1 and v2 are 45 degrees (cot 1, edges v0 v2 and v0 v1 get
// 1/2):
//   L = [[1, -1/2, -1/2], [-1/2, 1/2, 0], [-1/2, 0, 1/2]]
//   L + M H = [[7/3, -1/2, -1/2], [-1/2, 31/30, 0], [-1/2, 0, 31/30]]
// Bone 1, right-hand side M H p_1 = (0, 0, 8/15), unknowns (a, b, c):
//   row 2: b = 15 a / 31
//   row 3: c = 30/31 (8/15 + a/2) = 16/31 + 15 a / 31
//   row 1: 7/3 a - 15 a / 62 - 8/31 - 15 a / 62 = 0, a (7/3 - 15/31) = 8/31,
//          a = 8/31 * 93/172 = 6/43, b = 90/1333, c = 778/1333
// Bone 0 is the rest, since the rows sum to 1: (37/43, 1243/1333,
// 555/1333). Every weight is in [0, 1] and above 1e-4, so the clamp, the
// drop and the renormalising leave them.
TEST(BoneHeat, HandSolvedTriangle)
{
    Mesh mesh;
    mesh.vertices = {PlanePoint(0, 0), PlanePoint(4, 0), PlanePoint(0, 4)};
    mesh.triangles = {{0, 1, 2}};
    mesh.outline_count = 3;
    std::vector<BoneSegment> bones = {{PlanePoint(1, 1), PlanePoint(2, 1)},
                                      {PlanePoint(1, 1.5), PlanePoint(1, 2)}};
    WeightTable weights;
    std::string error;
    ASSERT_TRUE(bone_heat_weights(mesh, bones, &weights, &error)) << error;
    const double expected[3][2] = {
        {37.0 / 43, 6.0 / 43}, {1243.0 / 1333, 90.0 / 1333}, {555.0 / 1333, 778.0 / 1333}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_NEAR(weights(i, j), expected[i][j], 1e-9) << "vertex " << i << " bone " << j;
}

// An obtuse triangle, v0 = (0, 0), v1 = (4, 0), v2 = (3, 1), its own
// outline, area 2; three bones, each a single point inside it: bone 0 at
// (14/5, 2/5), bone 1 at (19/5, 3/20), bone 2 at (23/8, 7/8).
//
// Nearest bones, d^2 to bones 0, 1, 2 (each vertex's own is the nearest):
//   v0: 8, 1157/80, 289/32           H = 1/8
//   v1: 8/5, 1/16, 65/32             H = 16
//   v2: 2/5, 109/80, 1/32            H = 32
// M = 2/3 at each vertex, so M H = diag(1/12, 32/3, 64/3).
// Cotangents: at v0 (e1 . e2) / |e1 x e2| = 12 / 4 = 3, at v1 4 / 4 = 1, at
// v2 -2 / 4 = -1/2: the obtuse corner gives edge v0 v1 a negative
// coupling, -1/4, and edges v0 v2, v1 v2 get 1/2 and 3/2:
//   L = [[1/4, 1/4, -1/2], [1/4, 5/4, -3/2], [-1/2, -3/2, 2]]
//   A = 12 (L + M H) = [[4, 3, -6], [3, 143, -18], [-6, -18, 280]]
// det A = 4 * 39716 - 3 * 732 - 6 * 804 = 151844 = 4 * 37961, and A^-1's
// first row is (39716, -732, 804) / det A. Bone j's right-hand side is
// 12 M H p_j = (1, 128, 256)_j at vertex j, so v0 solves to
//   (39716, -732 * 128, 804 * 256) / 151844 = (9929, -23424, 51456) / 37961,
// about (0.26, -0.62, 1.36): through v1's negative coupling bone 2 overshoots
// 1. Clamped to [0, 1]: (9929 / 37961, 0, 1), divided by its sum:
// (9929, 0, 37961) / 47890. (Unclamped above, it would be (9929, 0,
// 51456) / 61385.) v1 solves to (-183, 34688, 3456) / 37961: clamped,
// (0, 34688, 3456) / 38144 = (0, 271, 27) / 298. v2 solves to (201, 1728,
// 36032) / 37961, all of it in [0, 1] and above 1e-4, kept.
TEST(BoneHeat, ObtuseTriangleClampsAnOvershoot)
{
    Mesh mesh;
    mesh.vertices = {PlanePoint(0, 0), PlanePoint(4, 0), PlanePoint(3, 1)};
    mesh.triangles = {{0, 1, 2}};
    mesh.outline_count = 3;
    const PlanePoint points[3] = {PlanePoint(2.8, 0.4), PlanePoint(3.8, 0.15), PlanePoint(2.875, 0.875)};
    std::vector<BoneSegment> bones;
    for (const PlanePoint &p : points)
        bones.push_back({p, p});
    WeightTable weights;
    std::string error;
    ASSERT_TRUE(bone_heat_weights(mesh, bones, &weights, &error)) << error;
    const double expected[3][3] = {{9929.0 / 47890, 0, 37961.0 / 47890},
                                   {0, 271.0 / 298, 27.0 / 298},
                                   {201.0 / 37961, 1728.0 / 37961, 36032.0 / 37961}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(weights(i, j), expected[i][j], 1e-9) << "vertex " << i << " bone " << j;
}

struct StripCase {
    const char *name;
    int bones;  // along the strip's axis, each of length 1
};

const StripCase strip_cases[] = {{"two_bones", 2}, {"three_bones", 3}};

// Every row a partition of 1; on the axis, more than a quarter from every
// other bone, all of it on the bone under the vertex.
TEST(BoneHeat, StripWeightsArePartitionsAndHoldTheAxis)
{
    for (const StripCase &c : strip_cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = strip_mesh(c.bones, 0.25, 20 * c.bones, 4);
        std::vector<BoneSegment> bones;
        bones.reserve(c.bones);
        for (int b = 0; b < c.bones; b++)
            bones.push_back({PlanePoint(b, 0), PlanePoint(b + 1, 0)});
        WeightTable weights;
        std::string error;
        ASSERT_TRUE(bone_heat_weights(mesh, bones, &weights, &error)) << error;
        ASSERT_EQ(weights.rows(), (long)mesh.vertices.size());
        ASSERT_EQ(weights.cols(), c.bones);
        int on_axis = 0;
        for (size_t i = 0; i < mesh.vertices.size(); i++) {
            EXPECT_NEAR(weights.row(i).sum(), 1, 1e-12) << "vertex " << i;
            EXPECT_GE(weights.row(i).minCoeff(), 0) << "vertex " << i;
            EXPECT_LE(weights.row(i).maxCoeff(), 1) << "vertex " << i;
            const PlanePoint &v = mesh.vertices[i];
            int own = (int)v.x();
            if (v.y() != 0 || v.x() - own < 0.25 || own + 1 - v.x() < 0.25)
                continue;
            on_axis++;
            EXPECT_EQ(weights(i, own), 1) << "vertex " << i << " at x = " << v.x();
        }
        EXPECT_GT(on_axis, 0);
    }
}

// The demo's figure: a graded mesh round a bent chain whose two free ends
// lie on or outside the outline. Every row is a partition of 1, and every
// bone holds some vertex wholly.
TEST(BoneHeat, DemoFigureWeightsArePartitions)
{
    reset_demo_state();
    Mesh mesh = build_mesh(current_outline(*start_demo_figure()));
    WeightTable weights;
    std::string error;
    ASSERT_TRUE(bone_heat_weights(mesh, bone_segments_of(start_pose()), &weights, &error)) << error;
    ASSERT_EQ(weights.cols(), 4);  // the demo's four bones
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        EXPECT_NEAR(weights.row(i).sum(), 1, 1e-12) << "vertex " << i;
        EXPECT_GE(weights.row(i).minCoeff(), 0) << "vertex " << i;
    }
    for (int j = 0; j < weights.cols(); j++)
        EXPECT_EQ(weights.col(j).maxCoeff(), 1) << "bone " << j;
}

// A bone beside the strip, outside it, is nearer to the strip's upper edge
// than the strip's own bone is, but no segment to it stays inside: it heats
// nothing and takes no weight.
TEST(BoneHeat, ABoneOutsideTheOutlineIsNotSeen)
{
    Mesh mesh = strip_mesh(2, 0.25, 20, 4);
    std::vector<BoneSegment> bones = {{PlanePoint(0, 0), PlanePoint(2, 0)},
                                      {PlanePoint(0, 0.3), PlanePoint(2, 0.3)}};
    WeightTable weights;
    std::string error;
    ASSERT_TRUE(bone_heat_weights(mesh, bones, &weights, &error)) << error;
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        EXPECT_EQ(weights(i, 0), 1) << "vertex " << i;
        EXPECT_EQ(weights(i, 1), 0) << "vertex " << i;
    }
}

TEST(BoneHeat, RefusesWithoutABoneInSight)
{
    Mesh mesh = strip_mesh(2, 0.25, 4, 2);
    WeightTable weights;
    std::string error;
    EXPECT_FALSE(bone_heat_weights(mesh, {}, &weights, &error));
    EXPECT_EQ(error, "bone heat needs at least one bone");
    EXPECT_FALSE(bone_heat_weights(mesh, {{PlanePoint(0, 1), PlanePoint(2, 1)}}, &weights, &error));
    EXPECT_EQ(error, "no mesh vertex sees a bone from inside the outline");
}

// Every double comes back from its 17 digits; a weight of 0 is written 0;
// each kind's rows follow the last's, numbered from 0 again.
TEST(BoneHeat, WeightsTableText)
{
    WeightTable weights(2, 3), other(1, 3);
    weights << 1, 0, 0, 0.1, 0.7, 0.2;
    other << 0.25, 0.5, 0.25;
    EXPECT_EQ(weights_csv_text({{"heat", &weights}, {"dist", &other}}),
              "weights,vertex,bone1,bone2,bone3\n"
              "heat,0,1,0,0\n"
              "heat,1,0.10000000000000001,0.69999999999999996,0.20000000000000001\n"
              "dist,0,0.25,0.5,0.25\n");
}

}  // namespace
