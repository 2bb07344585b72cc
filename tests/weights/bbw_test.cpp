// Bounded biharmonic weights: the active-set solver against CGAL's exact
// quadratic-programming solver on a small mesh, the bones as edges of their
// mesh, and the weights' sum, range and handles on a strip and on the
// demo's figure.

#include <gtest/gtest.h>

#include <CGAL/Gmpzf.h>         // the exact solver's number type
#include <CGAL/QP_functions.h>  // solve_quadratic_program
#include <CGAL/QP_models.h>     // Quadratic_program

#include "figure/pose.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"
#include "support/strip_mesh.h"
#include "weights/bbw.h"

namespace {

// A strip 3 long and 0.5 wide; bone 0 from outside its left end to x = 1,
// bone 1 on to outside its right end, both clipped by the outline.
Mesh strip_outline()
{
    return strip_mesh(3, 0.25, 12, 2);
}

const std::vector<BoneSegment> strip_bones = {{PlanePoint(-0.5, 0.05), PlanePoint(1, 0)},
                                              {PlanePoint(1, 0), PlanePoint(3.5, -0.1)}};

// The pieces inside the outline are edges of the bbw mesh: every vertex on
// a bone lies between two others on it, or at the outline, and the joint is
// a vertex of no bone's.
TEST(Bbw, BonesAreEdgesOfTheirMesh)
{
    BbwWeights bbw;
    std::string error;
    ASSERT_TRUE(bbw_weights(strip_outline(), strip_bones, &bbw, &error)) << error;
    const Mesh &mesh = bbw.mesh;
    int on_bone[2] = {0, 0}, joint = -1;
    for (size_t i = 0; i < mesh.vertices.size(); i++) {
        const PlanePoint &p = mesh.vertices[i];
        if (p.x() == 1 && p.y() == 0)
            joint = (int)i;
        if (bbw.handle[i] >= 0)
            on_bone[bbw.handle[i]]++;
    }
    ASSERT_GE(joint, 0) << "the joint is not a vertex";
    EXPECT_EQ(bbw.handle[joint], -1);
    EXPECT_GE(on_bone[0], 3);
    EXPECT_GE(on_bone[1], 6);
    // The clipped ends are corners of the widened outline.
    int ends = 0;
    for (size_t i = 0; i < mesh.outline_count; i++)
        if (bbw.handle[i] >= 0)
            ends++;
    EXPECT_EQ(ends, 2);
    // Every stretch of bone between consecutive handles is an edge.
    for (int b = 0; b < 2; b++) {
        std::vector<std::pair<double, int>> along;
        for (size_t i = 0; i < mesh.vertices.size(); i++)
            if (bbw.handle[i] == b || (int)i == joint)
                along.push_back({mesh.vertices[i].x(), (int)i});
        std::sort(along.begin(), along.end());
        for (size_t k = 0; k + 1 < along.size(); k++) {
            int u = along[k].second, v = along[k + 1].second;
            bool edge = false;
            for (const std::array<int, 3> &t : mesh.triangles)
                for (int c = 0; c < 3; c++)
                    edge = edge || (t[c] == u && t[(c + 1) % 3] == v) || (t[c] == v && t[(c + 1) % 3] == u);
            EXPECT_TRUE(edge) << "bone " << b << ": " << u << " - " << v;
        }
    }
}

// Bone 0's bounded problem on the strip's bbw mesh, solved by the active
// set and by CGAL exactly.
TEST(Bbw, ActiveSetAgreesWithExactSolver)
{
    BbwWeights bbw;
    std::string error;
    ASSERT_TRUE(bbw_weights(strip_outline(), strip_bones, &bbw, &error)) << error;
    const Mesh &mesh = bbw.mesh;
    size_t n = mesh.vertices.size();
    ASSERT_GE(n, 100u);
    SparseMatrix laplacian = cotangent_laplacian(mesh), mass = lumped_mass(mesh);
    Eigen::VectorXd inverse_mass = mass.diagonal().cwiseInverse();
    BoxProblem problem;
    problem.q = laplacian * inverse_mass.asDiagonal() * laplacian;
    problem.fixed.assign(n, 0);
    problem.value = Eigen::VectorXd::Zero(n);
    for (size_t i = 0; i < n; i++) {
        problem.fixed[i] = bbw.handle[i] >= 0;
        problem.value[i] = bbw.handle[i] == 0 ? 1 : 0;
    }
    Eigen::VectorXd ours;
    int iterations;
    ASSERT_TRUE(solve_box_problem(problem, &ours, &iterations, &error)) << error;
    EXPECT_GT(iterations, 1) << "no bound was ever active: the test does not reach the active set";

    // CGAL minimises x^T D x + c^T x and takes 2D's lower triangle.
    CGAL::Quadratic_program<double> program(CGAL::EQUAL, true, 0, true, 1);
    for (size_t i = 0; i < n; i++) {
        program.set_c((int)i, 0);
        if (problem.fixed[i]) {
            program.set_l((int)i, true, problem.value[i]);
            program.set_u((int)i, true, problem.value[i]);
        }
    }
    for (int col = 0; col < problem.q.outerSize(); col++)
        for (SparseMatrix::InnerIterator it(problem.q, col); it; ++it)
            if (it.col() <= it.row())
                program.set_d((int)it.row(), (int)it.col(), it.value());
    CGAL::Quadratic_program_solution<CGAL::Gmpzf> exact = CGAL::solve_quadratic_program(program, CGAL::Gmpzf());
    ASSERT_TRUE(exact.is_optimal());
    size_t i = 0;
    for (auto v = exact.variable_values_begin(); v != exact.variable_values_end(); ++v, ++i)
        EXPECT_NEAR(ours[i], CGAL::to_double(*v), 1e-6) << "vertex " << i;
}

// Every row of both tables a partition of 1 in [0, 1]; every handle 1 for
// its bone.
void expect_partitions_and_handles(const BbwWeights &bbw, size_t figure_vertices)
{
    ASSERT_EQ(bbw.weights.rows(), (long)figure_vertices);
    for (const WeightTable *table : {&bbw.mesh_weights, &bbw.weights})
        for (long i = 0; i < table->rows(); i++) {
            EXPECT_NEAR(table->row(i).sum(), 1, 1e-12) << "vertex " << i;
            EXPECT_GE(table->row(i).minCoeff(), 0) << "vertex " << i;
            EXPECT_LE(table->row(i).maxCoeff(), 1) << "vertex " << i;
        }
    for (size_t i = 0; i < bbw.handle.size(); i++)
        if (bbw.handle[i] >= 0)
            EXPECT_EQ(bbw.mesh_weights(i, bbw.handle[i]), 1) << "handle " << i;
}

TEST(Bbw, PartitionsOfUnityHeldAtTheHandles)
{
    {
        SCOPED_TRACE("strip");
        BbwWeights bbw;
        std::string error;
        Mesh strip = strip_mesh(3, 0.25, 24, 4);
        ASSERT_TRUE(bbw_weights(strip, strip_bones, &bbw, &error)) << error;
        expect_partitions_and_handles(bbw, strip.vertices.size());
    }
    {
        SCOPED_TRACE("demo figure");
        reset_demo_state();
        Figure *figure = start_demo_figure();
        Mesh mesh = build_mesh(current_outline(*figure));
        BbwWeights bbw;
        std::string error;
        ASSERT_TRUE(bbw_weights(mesh, bone_segments_of(start_pose()), &bbw, &error)) << error;
        expect_partitions_and_handles(bbw, mesh.vertices.size());
    }
}

TEST(Bbw, Refusals)
{
    BbwWeights bbw;
    std::string error;
    EXPECT_FALSE(bbw_weights(strip_outline(), {}, &bbw, &error));
    EXPECT_EQ(error, "bounded biharmonic weights need at least one bone");
    EXPECT_FALSE(bbw_weights(strip_outline(), {{PlanePoint(5, 5), PlanePoint(6, 5)}}, &bbw, &error));
    EXPECT_EQ(error, "no bone lies inside the outline");
}

}  // namespace
