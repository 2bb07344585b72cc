// The as-rigid-as-possible ideal on the demo's figure: the bind mesh itself
// in the start pose, with every method's gap from it 0 there; a bent pose
// moved and turned as a whole, placed moved and turned the same; its energy
// falling or holding at every iteration.

#include <gtest/gtest.h>
#include <math.h>

#include "compare/poses.h"
#include "compare/report.h"
#include "compare/sheet.h"
#include "figure/pose.h"
#include "skinning/skinning.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"
#include "weights/arap.h"

namespace {

struct ArapFixture : ::testing::Test {
    void SetUp() override
    {
        reset_demo_state();
        figure = start_demo_figure();
        bind = bind_skin(figure, start_pose());
        ASSERT_EQ(bind.arap_error, "");
        std::vector<Pose> poses = build_pose_sets(figure);
        int joint = default_sheet_joint(*figure);
        std::vector<const Pose *> sheet = pick_sheet_poses(poses, joint, figure->limit);
        bent = *sheet.back();  // past the limit
    }

    // Each bone's move from the bind pose to the pose.
    std::vector<RigidMove> moves_of(const Pose &pose) const
    {
        std::vector<RigidMove> moves;
        for (size_t b = 0; b < pose.bones.size(); b++)
            moves.push_back(move_between(bind.frames[b], frame_of(pose.bones[b])));
        return moves;
    }

    Figure *figure = nullptr;
    BindPose bind;
    Pose bent;
};

TEST_F(ArapFixture, StartPoseGivesTheBindMeshAndNoGap)
{
    std::vector<PlacedPoint> points;
    std::vector<PlanePoint> vertices;
    ArapRun run;
    place_ideal(start_pose(), bind, &points, &vertices, &run);
    ASSERT_EQ(vertices.size(), bind.mesh.vertices.size());
    for (size_t v = 0; v < vertices.size(); v++) {
        EXPECT_NEAR(vertices[v].x(), bind.mesh.vertices[v].x(), 1e-9) << "vertex " << v;
        EXPECT_NEAR(vertices[v].y(), bind.mesh.vertices[v].y(), 1e-9) << "vertex " << v;
    }
    std::vector<PoseMeasures> measures = measure_poses({start_pose()}, bind);
    for (int m = 0; m < METHOD_COUNT; m++) {
        EXPECT_EQ(measures[0].methods[m].taken, method_available((Method)m, bind)) << method_names[m];
        if (!measures[0].methods[m].taken)
            continue;  // the file's methods: the demo's figure has no weights of its own
        EXPECT_LT(measures[0].methods[m].ideal_gap, 5e-7) << method_names[m];  // 0 to the table's 6 decimals
        EXPECT_EQ(measures[0].methods[m].ideal_energy, 1) << method_names[m];
    }
}

// g after m.
RigidMove compose(const RigidMove &g, const RigidMove &m)
{
    PlanePoint t = apply_move(g, PlanePoint(m.tx, m.ty));
    return {g.c * m.c - g.s * m.s, g.s * m.c + g.c * m.s, t.x(), t.y()};
}

TEST_F(ArapFixture, AWholeMoveMovesThePlacementAlike)
{
    std::vector<RigidMove> moves = moves_of(bent);
    std::vector<PlacedPoint> points;
    std::vector<PlanePoint> start, placed;
    place_by_moves(METHOD_LBS, moves, bind, &points);
    place_mesh(METHOD_LBS, bent, bind, points, &start);
    ArapRun run;
    place_arap(bind.arap, bind.mesh, moves.data(), start, &placed, &run);
    EXPECT_GT(run.iterations, 1);

    const double turn = 0.7;
    RigidMove whole = {cos(turn), sin(turn), 3.5, -1.25};
    std::vector<RigidMove> moved_moves;
    moved_moves.reserve(moves.size());
    for (const RigidMove &m : moves)
        moved_moves.push_back(compose(whole, m));
    std::vector<PlanePoint> moved_start, moved;
    for (const PlanePoint &p : start)
        moved_start.push_back(apply_move(whole, p));
    place_arap(bind.arap, bind.mesh, moved_moves.data(), moved_start, &moved, nullptr);
    for (size_t v = 0; v < placed.size(); v++) {
        PlanePoint expected = apply_move(whole, placed[v]);
        EXPECT_NEAR(moved[v].x(), expected.x(), 1e-7) << "vertex " << v;
        EXPECT_NEAR(moved[v].y(), expected.y(), 1e-7) << "vertex " << v;
    }
}

TEST_F(ArapFixture, EnergyFallsOrHoldsAtEveryIteration)
{
    std::vector<PlacedPoint> points;
    std::vector<PlanePoint> vertices;
    ArapRun run;
    place_ideal(bent, bind, &points, &vertices, &run);
    ASSERT_EQ(run.energies.size(), (size_t)run.iterations + 1);
    ASSERT_GT(run.iterations, 1);
    EXPECT_LE(run.iterations, ARAP_MAX_ITERATIONS);
    for (size_t k = 1; k < run.energies.size(); k++)
        EXPECT_LE(run.energies[k], run.energies[k - 1] * (1 + 1e-12)) << "iteration " << k;
    EXPECT_LT(run.energies.back(), run.energies.front());
    // The last energy is that of the placement returned, summed here one
    // triangle at a time as |J|^2 - 2 |(p + s, r - q)| + 2, |J - R|^2 written
    // out.
    double energy = 0;
    for (size_t t = 0; t < bind.mesh.triangles.size(); t++) {
        const std::array<int, 3> &k = bind.mesh.triangles[t];
        const double *inv = bind.mesh_bind[t].inverse;
        double p11 = vertices[k[1]].x() - vertices[k[0]].x(), p21 = vertices[k[1]].y() - vertices[k[0]].y();
        double p12 = vertices[k[2]].x() - vertices[k[0]].x(), p22 = vertices[k[2]].y() - vertices[k[0]].y();
        double p = p11 * inv[0] + p12 * inv[2], q = p11 * inv[1] + p12 * inv[3];
        double r = p21 * inv[0] + p22 * inv[2], s = p21 * inv[1] + p22 * inv[3];
        energy += bind.mesh_bind[t].area * (p * p + q * q + r * r + s * s - 2 * hypot(p + s, r - q) + 2);
    }
    EXPECT_NEAR(run.energies.back(), energy, 1e-9 * energy);
    EXPECT_EQ(arap_energy(bind.mesh, bind.mesh_bind, vertices), run.energies.back());
    // Every vertex of one bone alone stays where its bone takes it.
    std::vector<RigidMove> moves = moves_of(bent);
    for (size_t v = 0; v < vertices.size(); v++)
        if (bind.arap.held_by[v] >= 0) {
            PlanePoint held = apply_move(moves[bind.arap.held_by[v]], bind.mesh.vertices[v]);
            EXPECT_EQ(vertices[v].x(), held.x());
            EXPECT_EQ(vertices[v].y(), held.y());
        }
}

}  // namespace
