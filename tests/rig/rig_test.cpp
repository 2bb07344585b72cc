// Rigs read into limbs: the three formats' fixtures (the same arm written
// by each editor's rules) give the same figure, worked out by hand; GBot's
// left arm from the shared rig gives the joints its scene file's rests add
// up to; and a face is cut into triangles that cover it.

#include <gtest/gtest.h>

#include <math.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "rig/limb.h"
#include "rig/rig.h"
#include "rig/triangulate.h"

namespace {

const std::string FIXTURES = RIG_FIXTURES;

struct FormatRow {
    const char *name;
    const char *file;
    const char *mesh;
    const char *chain;    // as the listing gives it
    const char *texture;  // the sprite's file name
};

const FormatRow FORMATS[] = {
    {"godot", "godot/arm.tscn", "Arm", "Shoulder/Upper > Lower > Hand", "arm.png"},
    {"dragonbones", "dragonbones/arm_ske.json", "arm", "root/upper > lower > hand", "arm_tex.png"},
    {"spine", "spine/arm.json", "arm", "root/upper > lower > hand", "arm.png"},
};

// The arm every fixture holds: a strip from x 6 to 14, rungs at these y,
// its bones down x = 10 from y 0 to 10, 20 and 25; the bones above the
// first carry half the weight of the top rung, which folds onto the first.
const double RUNGS[] = {-2, 5, 10, 15, 20, 26};

int owner_of(double y)
{
    return y < 10 ? 0 : y < 20 ? 1 : 2;
}

TEST(RigFormats, EachReadsTheArmAsWorkedOut)
{
    for (const FormatRow &row : FORMATS) {
        SCOPED_TRACE(row.name);
        Rig rig;
        std::string problem;
        ASSERT_TRUE(read_rig(FIXTURES + row.file, &rig, &problem)) << problem;
        ASSERT_EQ(rig.meshes.size(), 1u);
        const RigMesh &mesh = rig.meshes[0];
        EXPECT_EQ(mesh.name, row.mesh);
        EXPECT_EQ(mesh.vertices.size(), 12u);
        EXPECT_EQ(mesh.triangles.size(), 10u);
        std::vector<int> chain;
        ASSERT_TRUE(find_chain(rig, mesh, &chain, &problem)) << problem;
        EXPECT_EQ(chain_text(rig, chain), row.chain);

        FigureData figure;
        ASSERT_TRUE(make_limb(rig, mesh, chain, FIXTURES + "out.json", &figure, &problem)) << problem;
        const double joints[4][2] = {{10, 0}, {10, 10}, {10, 20}, {10, 25}};
        ASSERT_EQ(figure.joints.size(), 4u);
        for (int j = 0; j < 4; j++) {
            EXPECT_NEAR(figure.joints[j].x, joints[j][0], 1e-9) << "joint " << j;
            EXPECT_NEAR(figure.joints[j].y, joints[j][1], 1e-9) << "joint " << j;
        }
        // Every vertex is on the outline: the strip's ring, one way round.
        ASSERT_EQ(figure.outline.size(), 12u);
        ASSERT_EQ(figure.mesh_vertices.size(), 12u);
        double turn = 0;
        for (size_t i = 0; i < 12; i++) {
            const ChainJoint &a = figure.mesh_vertices[i], &b = figure.mesh_vertices[(i + 1) % 12];
            turn += a.x * b.y - b.x * a.y;
            bool side = (a.x == 6 || a.x == 14) && (b.x == a.x || a.y == b.y);
            EXPECT_TRUE(side) << "edge " << i << " does not run along the strip's boundary";
        }
        EXPECT_NE(turn, 0);
        for (const auto &t : figure.mesh_triangles) {
            const ChainJoint &a = figure.mesh_vertices[t[0]], &b = figure.mesh_vertices[t[1]],
                             &c = figure.mesh_vertices[t[2]];
            EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0) << "a triangle turned over";
        }
        // Each vertex wholly on its rung's bone, the top rung folded onto the first.
        ASSERT_EQ(figure.weights.size(), 12u);
        for (size_t v = 0; v < 12; v++) {
            const ChainJoint &p = figure.mesh_vertices[v];
            bool rung = false;
            for (double y : RUNGS)
                rung |= p.y == y;
            EXPECT_TRUE(rung) << "vertex " << v << " at y " << p.y;
            ASSERT_EQ(figure.weights[v].size(), 1u) << "vertex " << v;
            EXPECT_EQ(figure.weights[v][0].first, owner_of(p.y)) << "vertex " << v;
            EXPECT_DOUBLE_EQ(figure.weights[v][0].second, 1.0);
        }
        // The sprite: the strip on x 2 to 14, y 1 to 31 of a 16 x 32 image
        // (the scene's pixels given to six digits).
        ASSERT_EQ(figure.uv.size(), 12u);
        for (size_t v = 0; v < 12; v++) {
            const ChainJoint &p = figure.mesh_vertices[v];
            EXPECT_NEAR(figure.uv[v][0] * 16, (p.x - 6) / 8 * 12 + 2, 1e-4);
            EXPECT_NEAR(figure.uv[v][1] * 32, (p.y + 2) / 28 * 30 + 1, 1e-4);
        }
        EXPECT_EQ(figure.texture,
                  std::string(row.file).substr(0, std::string(row.file).find('/') + 1) + row.texture);
    }
}

// GBot's left arm: Hip's rest (-3, -11), Chest's (0, -32), LeftArm's
// (-100, -100), LeftForearm's (-2, 95), LeftHand's (9, 102), all unturned
// but the hand, whose rest turns its x axis to (0.334394, 0.942433) and
// whose bone_angle of 70.4641 degrees and length of 16 place its end.
TEST(RigGodot, GBotsLeftArm)
{
    std::string scene = std::string(SHARED_RIGS) + "gbot/player.tscn";
    struct stat st;
    if (stat(scene.c_str(), &st) != 0)
        GTEST_SKIP() << "no shared rig at " << scene << ": GBot's arm is not checked";
    Rig rig;
    std::string problem;
    ASSERT_TRUE(read_rig(scene, &rig, &problem)) << problem;
    const RigMesh *arm = nullptr;
    for (const RigMesh &mesh : rig.meshes)
        if (mesh.name == "LeftArm")
            arm = &mesh;
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->vertices.size(), 20u);
    EXPECT_EQ(arm->triangles.size(), 18u);
    std::vector<int> chain;
    ASSERT_TRUE(find_chain(rig, *arm, &chain, &problem)) << problem;
    EXPECT_EQ(chain_text(rig, chain), "Hip/Chest/LeftArm > LeftForearm > LeftHand");
    FigureData figure;
    ASSERT_TRUE(make_limb(rig, *arm, chain, "/tmp/out.json", &figure, &problem)) << problem;
    double turn = atan2(0.942433, 0.334394) + 70.4641 * M_PI / 180;
    const double joints[4][2] = {
        {-103, -143}, {-105, -48}, {-96, 54}, {-96 + 16 * cos(turn), 54 + 16 * sin(turn)}};
    ASSERT_EQ(figure.joints.size(), 4u);
    for (int j = 0; j < 4; j++) {
        EXPECT_NEAR(figure.joints[j].x, joints[j][0], 1e-3) << "joint " << j;
        EXPECT_NEAR(figure.joints[j].y, joints[j][1], 1e-3) << "joint " << j;
    }
    // Its first vertex, (89.9521, 16.268) from the polygon's place (-168, -240).
    bool found = false;
    for (const ChainJoint &p : figure.mesh_vertices)
        found |= fabs(p.x - (89.9521 - 168)) < 1e-9 && fabs(p.y - (16.268 - 240)) < 1e-9;
    EXPECT_TRUE(found);
    EXPECT_EQ(figure.mesh_triangles.size(), 18u);
    for (const auto &row : figure.weights) {
        double sum = 0;
        for (const auto &w : row)
            sum += w.second;
        EXPECT_NEAR(sum, 1, 1e-12);
    }
}

struct FaceRow {
    const char *name;
    std::vector<RigPoint> points;
    std::vector<int> face;
    bool cut;
};

// Twice the area of a ring of points, signed.
double ring_area(const std::vector<RigPoint> &p, const std::vector<int> &ring)
{
    double area = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        RigPoint a = p[ring[i]], b = p[ring[(i + 1) % ring.size()]];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

TEST(Triangulate, FacesAreCutIntoTrianglesThatCoverThem)
{
    const FaceRow rows[] = {
        {"a_triangle", {{0, 0}, {1, 0}, {0, 1}}, {0, 1, 2}, true},
        {"a_square_the_other_way", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {0, 1, 2, 3}, true},
        {"an_l", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {0, 1, 2, 3, 4, 5}, true},
        {"a_face_of_some_vertices", {{9, 9}, {0, 0}, {3, 0}, {3, 3}, {0, 3}}, {4, 3, 2, 1}, true},
        {"two_points", {{0, 0}, {1, 0}}, {0, 1}, false},
        {"three_points_in_a_line", {{0, 0}, {1, 0}, {2, 0}}, {0, 1, 2}, false},
    };
    for (const FaceRow &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::array<int, 3>> triangles;
        ASSERT_EQ(triangulate_face(row.points, row.face, &triangles), row.cut);
        if (!row.cut)
            continue;
        ASSERT_EQ(triangles.size(), row.face.size() - 2);
        double whole = ring_area(row.points, row.face), sum = 0;
        for (const auto &t : triangles) {
            double area = ring_area(row.points, {t[0], t[1], t[2]});
            EXPECT_GT(area * whole, 0) << "a triangle wound against its face";
            sum += area;
        }
        EXPECT_NEAR(sum, whole, 1e-12);
    }
}

}  // namespace
