// The methods at their floor against the plain sums they stand for, on
// every shipped figure over the comparison's own poses: dqs and cor with
// each bone's dual quaternion or turn made once per pose against the blend
// made per point from the moves, and Direct Delta Mush dropping the bones
// a vertex hardly feels against the sum over every bone. They agree to the
// sixth decimal poses.csv prints.

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compare/poses.h"
#include "figure/figure.h"
#include "figure/figure_file.h"
#include "figure/pose.h"
#include "skinning/skinning.h"
#include "support/demo_state.h"
#include "weights/ddm.h"

namespace {

const double PRINTED = 5e-7;  // half the last of the six decimals

// The farther apart of two points' coordinates.
double apart(const PlanePoint &a, const PlanePoint &b)
{
    return std::max(fabs(a.x() - b.x()), fabs(a.y() - b.y()));
}

// Every bone's move from the bind pose to the pose.
std::vector<RigidMove> moves_of(const Pose &pose, const BindPose &bind)
{
    std::vector<RigidMove> moves;
    for (size_t b = 0; b < pose.bones.size(); b++)
        moves.push_back(move_between(bind.frames[b], frame_of(pose.bones[b])));
    return moves;
}

// A bound point by the blend made from the moves, point by point.
PlacedPoint blended(Method blend, const Binding &b, const std::vector<RigidMove> &moves)
{
    const Influence *influences = b.influences.data();
    int count = (int)b.influences.size();
    if (blend == METHOD_DQS)
        return {blend_dual_quaternion(b.base, influences, count, moves.data()),
                blend_dual_quaternion(b.skin, influences, count, moves.data())};
    if (!b.has_centre)
        return {apply_move(moves[influences[0].bone], b.base), apply_move(moves[influences[0].bone], b.skin)};
    return {blend_about_centre(b.base, b.centre, influences, count, moves.data()),
            blend_about_centre(b.skin, b.centre, influences, count, moves.data())};
}

class ShippedFigure : public ::testing::TestWithParam<const char *> {};

TEST_P(ShippedFigure, MethodsAgreeWithTheirPlainSums)
{
    reset_demo_state();
    FigureData data;
    std::string problem;
    ASSERT_TRUE(load_figure(std::string(FIGURES_DIR "/") + GetParam() + ".json", &data, &problem)) << problem;
    Figure figure = build_figure(data);
    start_figure(&figure);
    BindPose bind = bind_skin(&figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(&figure);

    // Every bone kept: the sum as it stands in the header.
    DdmSettings every_bone = DDM_DEFAULTS;
    every_bone.keep_weight = 0;
    DdmBind full_zone, full_heat;
    std::string error;
    ASSERT_TRUE(bind_ddm(bind.mesh, bind.zone_weights, every_bone, &full_zone, &error)) << error;
    ASSERT_TRUE(bind_ddm(bind.mesh, bind.heat_weights, every_bone, &full_heat, &error)) << error;
    EXPECT_LT(bind.ddm_zone.omegas.size(), full_zone.omegas.size());

    double worst[METHOD_COUNT] = {};
    std::vector<PlacedPoint> placed;
    std::vector<PlanePoint> mushed, plain;
    for (const Pose &pose : poses) {
        std::vector<RigidMove> moves = moves_of(pose, bind);
        for (Method m : {METHOD_DQS, METHOD_COR, METHOD_DQS_HEAT, METHOD_COR_HEAT}) {
            place_by_moves(m, moves, bind, &placed);
            const std::vector<Binding> &points = heat_weighted(m) ? bind.heat_points : bind.points;
            for (size_t i = 0; i < points.size(); i++) {
                PlacedPoint expected = blended(blend_of(m), points[i], moves);
                worst[m] = std::max(
                    {worst[m], apart(placed[i].base, expected.base), apart(placed[i].skin, expected.skin)});
            }
        }
        std::vector<Homogeneous> matrices;
        matrices.reserve(moves.size());
        for (const RigidMove &move : moves)
            matrices.push_back(homogeneous_of(move));
        for (Method m : {METHOD_DDM, METHOD_DDM_HEAT}) {
            place_ddm(heat_weighted(m) ? bind.ddm_heat : bind.ddm_zone, matrices.data(), &mushed);
            place_ddm(heat_weighted(m) ? full_heat : full_zone, matrices.data(), &plain);
            for (size_t v = 0; v < plain.size(); v++)
                worst[m] = std::max(worst[m], apart(mushed[v], plain[v]));
        }
    }
    for (Method m : {METHOD_DQS, METHOD_COR, METHOD_DQS_HEAT, METHOD_COR_HEAT, METHOD_DDM, METHOD_DDM_HEAT}) {
        EXPECT_LT(worst[m], PRINTED) << method_names[m];
        printf("%s: %s at most %.3g apart\n", GetParam(), method_names[m], worst[m]);
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, ShippedFigure, ::testing::Values("demo", "arm", "tail", "finger", "eel"));

}  // namespace
