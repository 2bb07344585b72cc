// A figure's own mesh and weights (format 2): the binding takes the mesh as
// it is, and the file's methods follow the file's weights, so a mesh
// weighted rigidly to one bone moves rigidly with it by every one of them.

#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "figure/pose.h"
#include "skinning/placement.h"
#include "skinning/skinning.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"
#include "support/own_strip.h"

namespace {

const double PI = 3.14159265358979323846;

TEST(OwnMesh, TheBindingTakesTheFiguresMeshAsItIs)
{
    reset_demo_state();
    FigureData data = own_strip_data();
    Figure figure = build_figure(data);
    start_figure(&figure);
    BindPose bind = bind_skin(&figure, start_pose());
    EXPECT_EQ(bind.mesh.outline_count, data.outline.size());
    EXPECT_EQ(bind.mesh.triangles, data.mesh_triangles);
    ASSERT_EQ(bind.mesh.vertices.size(), data.mesh_vertices.size());
    // The inner vertex is bound and placed back where the file has it.
    EXPECT_NEAR(bind.mesh.vertices[6].x(), 2.25, 1e-6);
    EXPECT_NEAR(bind.mesh.vertices[6].y(), 0.25, 1e-6);
    EXPECT_TRUE(bind.has_file_weights);
    for (int m = METHOD_LBS_FILE; m <= METHOD_DDM_FILE; m++)
        EXPECT_TRUE(method_available((Method)m, bind)) << method_names[m];
    EXPECT_EQ(&weight_table(bind, weights_of(METHOD_DQS_FILE)), &bind.file_weights);
}

// The second bone turned by 50 degrees about the joint: every vertex, on
// the outline and inside, goes where the bone's rigid move takes it by
// each of the file's methods; the zone weights, which blend across the
// joint, do not.
TEST(OwnMesh, LbsWithOneBoneRigidlyWeightedMovesTheMeshRigidly)
{
    reset_demo_state();
    Figure figure = build_figure(own_strip_data());
    start_figure(&figure);
    BindPose bind = bind_skin(&figure, start_pose());
    Pose turned = start_pose();
    Bone &second = turned.bones[1];
    double c = cos(50 * PI / 180), s = sin(50 * PI / 180);
    float dx = second.dx, dy = second.dy;
    second.dx = (float)(c * dx - s * dy);
    second.dy = (float)(s * dx + c * dy);
    RigidMove move = move_between(bind.frames[1], frame_of(second));

    for (Method method : {METHOD_LBS_FILE, METHOD_DQS_FILE, METHOD_COR_FILE, METHOD_DDM_FILE, METHOD_LBS}) {
        SCOPED_TRACE(method_names[method]);
        Placement placement;
        place_and_measure(method, turned, bind, &placement);
        ASSERT_EQ(placement.mesh_points.size(), bind.mesh.vertices.size());
        double worst = 0;
        for (size_t v = 0; v < bind.mesh.vertices.size(); v++) {
            PlanePoint rigid = apply_move(move, bind.mesh.vertices[v]);
            worst = fmax(
                worst, hypot(placement.mesh_points[v].x() - rigid.x(), placement.mesh_points[v].y() - rigid.y()));
        }
        if (method == METHOD_LBS) {
            EXPECT_GT(worst, 0.1);  // the zones blend the joint's points with the first bone
        } else {
            EXPECT_LT(worst, 1e-9);
            EXPECT_EQ(placement.mesh_measures.flipped, 0);
            EXPECT_LT(placement.mesh_measures.distortion_max, 1e-9);
        }
    }
}

TEST(OwnMesh, AFigureWithoutWeightsHasNoFileMethods)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    EXPECT_FALSE(bind.has_file_weights);
    for (int m = 0; m < METHOD_COUNT; m++)
        EXPECT_EQ(method_available((Method)m, bind), !file_weighted((Method)m)) << method_names[m];
}

}  // namespace
