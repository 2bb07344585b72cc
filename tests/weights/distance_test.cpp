// Distance weights: a vertex worked out by hand, a vertex on a bone and one
// on the joint of two, and the reach across a gap that no visibility test
// stops.

#include <gtest/gtest.h>

#include "weights/distance.h"

namespace {

// Bone 0 from (0, 0) to (1, 0), bone 1 from (1, 0) to (1, 1).
const std::vector<BoneSegment> corner_bones = {{PlanePoint(0, 0), PlanePoint(1, 0)},
                                               {PlanePoint(1, 0), PlanePoint(1, 1)}};

struct DistanceCase {
    const char *name;
    PlanePoint vertex;
    double bone0;  // its weight for bone 0; bone 1 has the rest
};

// (0.5, 0.5): d0 = 0.5, d1 = 0.5, equal. (0.5, 1): d0 = 1, d1 = 0.5, so
// 1 : 4, bone 0 a fifth. (0.5, 0): on bone 0. (1, 0): the joint, on both;
// the lower index takes it. (3, 0.5): d0 = sqrt(4.25), d1 = 2, so
// 1/4.25 : 1/4, bone 0 4 / 8.25.
const DistanceCase distance_cases[] = {{"between", PlanePoint(0.5, 0.5), 0.5},
                                       {"nearer_bone_1", PlanePoint(0.5, 1), 0.2},
                                       {"on_bone_0", PlanePoint(0.5, 0), 1},
                                       {"on_the_joint", PlanePoint(1, 0), 1},
                                       {"far_out", PlanePoint(3, 0.5), 4 / 8.25}};

TEST(DistanceWeights, HandWorkedVertices)
{
    Mesh mesh;
    for (const DistanceCase &c : distance_cases)
        mesh.vertices.push_back(c.vertex);
    mesh.outline_count = mesh.vertices.size();
    WeightTable weights = distance_weights(mesh, corner_bones);
    ASSERT_EQ(weights.rows(), (long)mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        SCOPED_TRACE(distance_cases[i].name);
        EXPECT_NEAR(weights(i, 0), distance_cases[i].bone0, 1e-12);
        EXPECT_NEAR(weights(i, 1), 1 - distance_cases[i].bone0, 1e-12);
        EXPECT_EQ(weights.row(i).sum(), 1);
    }
}

}  // namespace
