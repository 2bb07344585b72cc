// The mesh as every method places it: agreeing with the bind pose at the
// start, undistorted by a rigid move of the whole figure, and telling lbs's
// collapse from dqs's bulge inside a sharp bend.

#include <gtest/gtest.h>
#include <math.h>

#include "skinning/placement.h"
#include "compare/poses.h"
#include "compare/sheet.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

// The start pose turned by (c, s) about the origin and moved by (tx, ty):
// every bone and skin point, in the floats the model keeps them in.
Pose moved_pose(const Pose &start, double c, double s, double tx, double ty)
{
    Pose pose = start;
    for (Bone &b : pose.bones) {
        double x = b.x, y = b.y, dx = b.dx, dy = b.dy;
        b.x = (float)(c * x - s * y + tx);
        b.y = (float)(s * x + c * y + ty);
        b.dx = (float)(c * dx - s * dy);
        b.dy = (float)(s * dx + c * dy);
    }
    for (PosedPoint &p : pose.skin) {
        double x = p.base_x, y = p.base_y, ox = p.off_x, oy = p.off_y;
        p.base_x = (float)(c * x - s * y + tx);
        p.base_y = (float)(s * x + c * y + ty);
        p.off_x = (float)(c * ox - s * oy);
        p.off_y = (float)(s * ox + c * oy);
    }
    return pose;
}

// In the bind pose every method places the mesh where the bind pose has it,
// no triangle turned over or squeezed flat; moved rigidly as a whole, no
// method distorts it.
TEST(MeshPlacement, StartAndRigidMoveAreUndistortedForEveryMethod)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    const Mesh &mesh = bind.mesh;
    ASSERT_GT(mesh.vertices.size(), mesh.outline_count);
    double smallest = 1e300;
    for (const auto &t : mesh.triangles)
        smallest = std::min(smallest, triangle_area(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]));
    EXPECT_GT(smallest, 1e-6);

    double angle = 1.1;
    Pose moved = moved_pose(start_pose(), cos(angle), sin(angle), 0.5, -0.25);
    for (int m = 0; m < METHOD_COUNT; m++) {
        SCOPED_TRACE(method_names[m]);
        Placement placement;
        place_and_measure((Method)m, start_pose(), bind, &placement);
        ASSERT_EQ(placement.mesh_points.size(), mesh.vertices.size());
        for (size_t v = 0; v < mesh.vertices.size(); v++) {
            EXPECT_NEAR(placement.mesh_points[v].x(), mesh.vertices[v].x(), 1e-6) << v;
            EXPECT_NEAR(placement.mesh_points[v].y(), mesh.vertices[v].y(), 1e-6) << v;
        }
        place_and_measure((Method)m, moved, bind, &placement);
        const MeshMeasures &r = placement.mesh_measures;
        EXPECT_EQ(r.flipped, 0);
        EXPECT_NEAR(r.distortion_mean, 0, 1e-9);
        EXPECT_NEAR(r.distortion_max, 0, 1e-9);
        // The bones, moved, are rounded to floats, which moves the areas in the
        // eighth decimal; the demo keeps its skin in floats as well, which
        // moves its smallest triangles' in the fifth.
        EXPECT_NEAR(r.area_min, 1, m == METHOD_DEMO ? 1e-4 : 1e-6);
    }
}

// Bent against the start bend up to the joint limit, lbs pulls the inner
// side in and squeezes its triangles harder than dqs does (past the limit,
// at 150, dqs's inner skins fold over each other and it is the other way).
TEST(MeshPlacement, LbsSqueezesTheInnerSideHarderThanDqs)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    int joint = default_sheet_joint(*figure);
    std::vector<Pose> poses = build_pose_sets(figure);
    std::vector<const Pose *> rows = pick_sheet_poses(poses, joint, figure->limit);
    for (size_t r = 1; r <= 3; r++) {  // 60, 90 and the limit
        SCOPED_TRACE(r);
        Placement lbs, dqs;
        place_and_measure(METHOD_LBS, *rows[r], bind, &lbs);
        place_and_measure(METHOD_DQS, *rows[r], bind, &dqs);
        EXPECT_LT(lbs.mesh_measures.area_min, dqs.mesh_measures.area_min);
        EXPECT_LT(lbs.mesh_measures.area_min, 0.5);
    }
}

}  // namespace
