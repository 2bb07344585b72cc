// The mesh as every method places it: agreeing with the bind pose at the
// start (the points it adds on a sparse outline's edges as well),
// undistorted by a rigid move of the whole figure, and telling lbs's
// collapse from dqs's bulge inside a sharp bend.

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <string>

#include "skinning/placement.h"
#include "compare/poses.h"
#include "compare/sheet.h"
#include "figure/figure_file.h"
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

// A figure file's text, started as the comparison starts a figure file.
Figure *start_figure_text(const char *text)
{
    FigureData data;
    std::string problem;
    EXPECT_TRUE(parse_figure(text, "figure.json", &data, &problem)) << problem;
    static Figure figure;
    figure = build_figure(data);
    start_figure(&figure);
    return &figure;
}

// A straight two-bone strip outlined by twelve points 2 units apart, whose
// long edges the mesh cuts.
Figure *start_sparse_strip()
{
    return start_figure_text(R"({
      "format": "velloran-figure 1",
      "name": "strip",
      "joints": [[0, 0], [5, 0], [10, 0]],
      "outline": [[0, -0.75], [2, -0.75], [4, -0.75], [6, -0.75], [8, -0.75], [10, -0.75],
                  [10, 0.75], [8, 0.75], [6, 0.75], [4, 0.75], [2, 0.75], [0, 0.75]]
    })");
}

// The same strip bent by 53 degrees at its joint, by fourteen points up to
// 2.4 units apart: the points cut from its edges near the joint lie in the
// joint's zones, where the demo's rule turns what it places.
Figure *start_sparse_bend()
{
    return start_figure_text(R"({
      "format": "velloran-figure 1",
      "name": "bend",
      "joints": [[0, 0], [5, 0], [8, 4]],
      "outline": [[0, -0.75], [2, -0.75], [4, -0.75], [5.375, -0.75], [6.8, 1.15], [8, 2.75], [8.6, 3.55],
                  [7.4, 4.45], [6.8, 3.65], [5.6, 2.05], [4.625, 0.75], [4, 0.75], [2, 0.75], [0, 0.75]]
    })");
}

// The distance from p to the segment a-b.
double distance_to_segment(const PlanePoint &p, const PlanePoint &a, const PlanePoint &b)
{
    double ex = b.x() - a.x(), ey = b.y() - a.y();
    double t = std::min(1.0, std::max(0.0, ((p.x() - a.x()) * ex + (p.y() - a.y()) * ey) / (ex * ex + ey * ey)));
    return hypot(p.x() - a.x() - t * ex, p.y() - a.y() - t * ey);
}

// In the bind pose every method places the mesh where the bind pose has it,
// no triangle turned over or squeezed flat, and the points the mesh added on
// the outline's edges stay on them; moved rigidly as a whole, no method
// distorts it. For the demo's figure and two sparse strips, whose added
// boundary points are bound as the inside's are.
TEST(MeshPlacement, StartAndRigidMoveAreUndistortedForEveryMethod)
{
    struct Case {
        const char *name;
        Figure *(*start)();
        bool cut;  // whether the mesh cuts the outline's edges
    } cases[] = {
        {"demo", start_demo_figure, false},
        {"sparse_strip", start_sparse_strip, true},
        {"sparse_bend", start_sparse_bend, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_demo_state();
        Figure *figure = c.start();
        BindPose bind = bind_skin(figure, start_pose());
        const Mesh &mesh = bind.mesh;
        ASSERT_GT(mesh.vertices.size(), mesh.outline_count);
        EXPECT_TRUE(bind.heat_error.empty()) << bind.heat_error;
        double smallest = 1e300;
        for (const auto &t : mesh.triangles)
            smallest = std::min(smallest,
                                triangle_area(mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]));
        EXPECT_GT(smallest, 1e-6);

        std::vector<int> ring = mesh_boundary(mesh);
        EXPECT_EQ(ring.size() > mesh.outline_count, c.cut);
        size_t corner = 0;
        for (int v : ring) {
            if (v < (int)mesh.outline_count) {
                corner = v;
                continue;
            }
            const PlanePoint &a = mesh.vertices[corner], &b = mesh.vertices[(corner + 1) % mesh.outline_count];
            EXPECT_LT(distance_to_segment(mesh.vertices[v], a, b), 1e-6) << v;
        }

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
            // The bones, moved, are rounded to floats, which moves the areas
            // in the eighth decimal, and in the sixth for the bend's small
            // triangles at its joint; the demo keeps its skin in floats as
            // well, which moves its smallest triangles' in the fifth.
            EXPECT_NEAR(r.area_min, 1, m == METHOD_DEMO ? 1e-4 : 1e-5);
        }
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
