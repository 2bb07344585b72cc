// Direct Delta Mush: the polar rotation of hand-made matrices, a rigid move
// of a strip and of the demo's figure for any lambda and m, a strip bent at a
// right angle against linear blending with the same weights and against the
// equations at other lambdas and m, and each weight set's own placement.

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>

#include <Eigen/Dense>

#include "compare/poses.h"
#include "figure/pose.h"
#include "skinning/skinning.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"
#include "support/strip_mesh.h"
#include "weights/ddm.h"
#include "weights/heat.h"
#include "weights/laplacian.h"

namespace {

const double PI = 3.14159265358979323846;

struct PolarCase {
    const char *name;
    double a, b, c, d;
    double cosine, sine;
};

const PolarCase polar_cases[] = {
    // The turn (3/5, 4/5) times the symmetric [[10, 5], [5, 15]].
    {"turn_times_stretch", 2, -9, 11, 13, 15.0 / 25, 20.0 / 25},
    // A reflection: the nearest turn is the half turn, trace 1 against the
    // identity's -1.
    {"reflection", 1, 0, 0, -2, -1, 0},
    // Every turn is as near: the identity.
    {"no_nearest_turn", 1, 0, 0, -1, 1, 0},
};

TEST(DirectDeltaMush, PolarTurnOfHandMadeMatrices)
{
    for (const PolarCase &p : polar_cases) {
        SCOPED_TRACE(p.name);
        RigidMove turn = polar_turn(p.a, p.b, p.c, p.d);
        EXPECT_EQ(turn.c, p.cosine);
        EXPECT_EQ(turn.s, p.sine);
        EXPECT_EQ(turn.tx, 0);
        EXPECT_EQ(turn.ty, 0);
    }
}

// A mesh and its heat weights.
struct Strip {
    Mesh mesh;
    WeightTable weights;
};

Strip heated(const Mesh &mesh, const std::vector<BoneSegment> &bones)
{
    Strip strip;
    strip.mesh = mesh;
    std::string error;
    bool solved = bone_heat_weights(strip.mesh, bones, &strip.weights, &error);
    EXPECT_TRUE(solved) << error;
    return strip;
}

// Two bones of length 1 along the strip's axis.
Strip two_bone_strip(void)
{
    return heated(strip_mesh(2, 0.25, 40, 4),
                  {{PlanePoint(0, 0), PlanePoint(1, 0)}, {PlanePoint(1, 0), PlanePoint(2, 0)}});
}

// The demo's figure in its start pose, whose mesh is graded: small triangles
// where the skin points crowd at the joints.
Strip demo_figure(void)
{
    reset_demo_state();
    Mesh mesh = build_mesh(current_outline(*start_demo_figure()));
    return heated(mesh, bone_segments_of(start_pose()));
}

TEST(DirectDeltaMush, RigidMoveOfTheWholeFigureForAnySmoothing)
{
    double turn = 37 * PI / 180;
    RigidMove whole = {cos(turn), sin(turn), 1.5, -2.25};
    const Strip figures[] = {two_bone_strip(), demo_figure()};
    const DdmSettings settings[] = {{0.1, 1}, {1, 8}, {2, 20}, DDM_DEFAULTS};
    for (const Strip &strip : figures)
        for (const DdmSettings &s : settings) {
            SCOPED_TRACE(testing::Message()
                         << strip.weights.cols() << " bones, lambda " << s.lambda << ", m " << s.steps);
            std::vector<Homogeneous> moves(strip.weights.cols(), homogeneous_of(whole));
            DdmBind bind;
            std::string error;
            ASSERT_TRUE(bind_ddm(strip.mesh, strip.weights, s, &bind, &error)) << error;
            std::vector<PlanePoint> placed;
            place_ddm(bind, moves.data(), &placed);
            for (size_t i = 0; i < placed.size(); i++) {
                PlanePoint expected = apply_move(whole, strip.mesh.vertices[i]);
                EXPECT_NEAR(placed[i].x(), expected.x(), 1e-9) << "vertex " << i;
                EXPECT_NEAR(placed[i].y(), expected.y(), 1e-9) << "vertex " << i;
            }
        }
}

// A thin strip of two bones of length 1, weighted by the demo's zone rule
// with zones of half a bone at the joint: the neighbour across the joint
// takes 0.5 (1 - r), r running from 0 at the joint to 1 half a bone away.
// The second bone turned a quarter about the joint at (1, 0): linear
// blending pulls the strip in at the joint and squeezes its triangles;
// Direct Delta Mush, from the same weights, turns each vertex rigidly and
// squeezes them less. (At the default smoothing, 0.45 and 0.51.)
TEST(DirectDeltaMush, BentStripSqueezesLessThanLinearBlending)
{
    Mesh mesh = strip_mesh(2, 0.05, 40, 4);
    WeightTable weights(mesh.vertices.size(), 2);
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        double x = mesh.vertices[i].x();
        double r = std::min(1.0, fabs(x - 1) / 0.5);
        double neighbour = 0.5 * (1 - r);
        weights(i, 0) = x < 1 ? 1 - neighbour : neighbour;
        weights(i, 1) = 1 - weights(i, 0);
    }
    RigidMove still = {1, 0, 0, 0};
    RigidMove bent = {0, 1, 1, -1};  // a quarter turn about (1, 0)
    RigidMove rigid[2] = {still, bent};
    Homogeneous moves[2] = {homogeneous_of(still), homogeneous_of(bent)};

    std::vector<PlanePoint> linear(mesh.vertices.size());
    for (size_t i = 0; i < linear.size(); i++) {
        double x = 0, y = 0;
        for (int j = 0; j < 2; j++) {
            PlanePoint image = apply_move(rigid[j], mesh.vertices[i]);
            x += weights(i, j) * image.x();
            y += weights(i, j) * image.y();
        }
        linear[i] = PlanePoint(x, y);
    }
    DdmBind bind;
    std::string error;
    ASSERT_TRUE(bind_ddm(mesh, weights, DDM_DEFAULTS, &bind, &error)) << error;
    std::vector<PlanePoint> mushed;
    place_ddm(bind, moves, &mushed);

    double linear_min = INFINITY, mushed_min = INFINITY;
    for (size_t t = 0; t < mesh.triangles.size(); t++) {
        linear_min = std::min(linear_min, area_ratio(mesh, linear, t));
        mushed_min = std::min(mushed_min, area_ratio(mesh, mushed, t));
    }
    EXPECT_GT(mushed_min, linear_min + 0.02);
}

// Direct Delta Mush by its equations, the long way: B = (I + lambda L)^-m
// as a dense matrix, L the cotangent Laplacian over its mean diagonal; each
// Omega_ij summed; A_i; and the rotation of Q - q r^T from its singular
// value decomposition, U V^T with det 1.
std::vector<PlanePoint> ddm_by_the_equations(const Mesh &mesh, const WeightTable &weights,
                                             const DdmSettings &settings,
                                             const std::vector<Eigen::Matrix3d> &moves)
{
    size_t n = mesh.vertices.size();
    Eigen::MatrixXd laplacian = Eigen::MatrixXd(cotangent_laplacian(mesh));
    laplacian /= laplacian.diagonal().mean();
    Eigen::MatrixXd step = (Eigen::MatrixXd::Identity(n, n) + settings.lambda * laplacian).inverse();
    Eigen::MatrixXd smoothing = Eigen::MatrixXd::Identity(n, n);
    for (int k = 0; k < settings.steps; k++)
        smoothing = step * smoothing;
    std::vector<PlanePoint> placed;
    for (size_t i = 0; i < n; i++) {
        Eigen::Matrix3d a = Eigen::Matrix3d::Zero();
        for (long j = 0; j < weights.cols(); j++) {
            Eigen::Matrix3d omega = Eigen::Matrix3d::Zero();
            for (size_t k = 0; k < n; k++) {
                Eigen::Vector3d u(mesh.vertices[k].x(), mesh.vertices[k].y(), 1);
                omega += smoothing(k, i) * weights(k, j) * u * u.transpose();
            }
            a += moves[j] * omega;
        }
        Eigen::Matrix2d q_block = a.topLeftCorner<2, 2>();
        Eigen::Vector2d q = a.topRightCorner<2, 1>(), r = a.bottomLeftCorner<1, 2>().transpose();
        Eigen::JacobiSVD<Eigen::Matrix2d> svd(q_block - q * r.transpose(),
                                              Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Matrix2d turn = svd.matrixU() * svd.matrixV().transpose();
        if (turn.determinant() < 0) {
            Eigen::Matrix2d u = svd.matrixU();
            u.col(1) *= -1;
            turn = u * svd.matrixV().transpose();
        }
        Eigen::Vector2d t = q - turn * r;
        Eigen::Vector2d v = turn * Eigen::Vector2d(mesh.vertices[i].x(), mesh.vertices[i].y()) + t;
        placed.push_back(PlanePoint(v.x(), v.y()));
    }
    return placed;
}

// A strip of two bones of length 1 with zones of half a bone at the joint
// (as below), its second bone turned a quarter about the joint: for a lambda
// and a number of steps other than the defaults, each vertex goes where the
// equations put it, and somewhere other than the defaults put it.
TEST(DirectDeltaMush, LambdaAndStepsPlaceABentStripAsTheEquationsSay)
{
    Mesh mesh = strip_mesh(2, 0.25, 8, 2);
    WeightTable weights(mesh.vertices.size(), 2);
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        double x = mesh.vertices[i].x();
        double neighbour = 0.5 * (1 - std::min(1.0, fabs(x - 1) / 0.5));
        weights(i, 0) = x < 1 ? 1 - neighbour : neighbour;
        weights(i, 1) = 1 - weights(i, 0);
    }
    Homogeneous moves[2] = {homogeneous_of({1, 0, 0, 0}), homogeneous_of({0, 1, 1, -1})};
    std::vector<Eigen::Matrix3d> matrices;
    for (const Homogeneous &h : moves)
        matrices.push_back(Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(h.data()));

    auto placed_by = [&](const DdmSettings &s) {
        DdmBind bind;
        std::string error;
        EXPECT_TRUE(bind_ddm(mesh, weights, s, &bind, &error)) << error;
        std::vector<PlanePoint> placed;
        place_ddm(bind, moves, &placed);
        return placed;
    };
    std::vector<PlanePoint> defaults = placed_by(DDM_DEFAULTS);
    const DdmSettings settings[] = {DDM_DEFAULTS,
                                    {0.25, DDM_DEFAULTS.steps},
                                    {4, DDM_DEFAULTS.steps},
                                    {DDM_DEFAULTS.lambda, 1},
                                    {DDM_DEFAULTS.lambda, 12}};
    for (const DdmSettings &s : settings) {
        SCOPED_TRACE(testing::Message() << "lambda " << s.lambda << ", m " << s.steps);
        std::vector<PlanePoint> placed = placed_by(s), expected = ddm_by_the_equations(mesh, weights, s, matrices);
        double moved = 0;
        for (size_t i = 0; i < placed.size(); i++) {
            EXPECT_NEAR(placed[i].x(), expected[i].x(), 1e-9) << "vertex " << i;
            EXPECT_NEAR(placed[i].y(), expected[i].y(), 1e-9) << "vertex " << i;
            moved = std::max(moved, hypot(placed[i].x() - defaults[i].x(), placed[i].y() - defaults[i].y()));
        }
        if (s.lambda != DDM_DEFAULTS.lambda || s.steps != DDM_DEFAULTS.steps)
            EXPECT_GT(moved, 1e-3);
    }
}

// The demo's figure bent at a joint: ddm and ddm-heat place each vertex as
// Direct Delta Mush does with the zone weights and with the heat weights,
// and so apart wherever the two weights differ.
TEST(DirectDeltaMush, HeatAndZoneWeightsEachGiveTheirOwnPlacement)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(figure);
    const Pose &bent = poses[poses.size() / 2];
    std::vector<Homogeneous> moves;
    for (size_t b = 0; b < bent.bones.size(); b++)
        moves.push_back(homogeneous_of(move_between(bind.frames[b], frame_of(bent.bones[b]))));

    const struct {
        Method method;
        const WeightTable *weights;
    } cases[] = {{METHOD_DDM, &bind.zone_weights}, {METHOD_DDM_HEAT, &bind.heat_weights}};
    std::vector<PlanePoint> by_method[2];
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(method_names[cases[c].method]);
        DdmBind own;
        std::string error;
        ASSERT_TRUE(bind_ddm(bind.mesh, *cases[c].weights, DDM_DEFAULTS, &own, &error)) << error;
        std::vector<PlanePoint> expected;
        place_ddm(own, moves.data(), &expected);
        std::vector<PlacedPoint> skin;
        place_pose(cases[c].method, bent, bind, &skin);
        place_mesh(cases[c].method, bent, bind, skin, &by_method[c]);
        for (size_t v = bind.mesh.outline_count; v < expected.size(); v++) {
            EXPECT_NEAR(by_method[c][v].x(), expected[v].x(), 1e-9) << "vertex " << v;
            EXPECT_NEAR(by_method[c][v].y(), expected[v].y(), 1e-9) << "vertex " << v;
        }
    }
    int apart = 0, differing = 0;
    for (size_t v = bind.mesh.outline_count; v < bind.mesh.vertices.size(); v++) {
        if ((bind.zone_weights.row(v) - bind.heat_weights.row(v)).lpNorm<1>() < 0.2)
            continue;
        differing++;
        apart += hypot(by_method[0][v].x() - by_method[1][v].x(), by_method[0][v].y() - by_method[1][v].y()) >
                 1e-3;
    }
    EXPECT_GT(differing, 10);
    EXPECT_GT(apart, differing / 2);
}

TEST(DirectDeltaMush, RefusesNoSmoothingAndMismatchedWeights)
{
    Strip strip = two_bone_strip();
    DdmBind bind;
    std::string error;
    EXPECT_FALSE(bind_ddm(strip.mesh, strip.weights, {0, 8}, &bind, &error));
    EXPECT_FALSE(bind_ddm(strip.mesh, strip.weights, {1, 0}, &bind, &error));
    EXPECT_EQ(error, "Direct Delta Mush needs lambda above 0 and at least one step");
    EXPECT_FALSE(bind_ddm(strip.mesh, strip.weights.topRows(3), DDM_DEFAULTS, &bind, &error));
    EXPECT_EQ(error, "the weights do not match the mesh's vertices");
}

}  // namespace
