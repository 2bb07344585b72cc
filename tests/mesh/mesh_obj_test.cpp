// mesh.obj as a mesh tool reads it: a hand-made mesh gives the file worked
// out by hand, and the demo's mesh reads back as the very same doubles and
// triangles, faces counted from 1 as OBJ counts them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "compare/poses.h"
#include "mesh/mesh.h"
#include "mesh/mesh_obj.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

// Four vertices whose shortest exact decimals need up to 17 digits, two
// triangles: the lines written out by hand (the digits as C's and Python's
// "%.17g" both give them).
TEST(MeshObj, AHandMadeMeshGivesItsWorkedOutFile)
{
    Mesh mesh;
    mesh.vertices = {{0, 0}, {0.1, -2.5}, {1.0 / 3, 2.0 / 3}, {1e-7, 123456.789}};
    mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
    mesh.outline_count = 4;
    EXPECT_EQ(mesh_obj_text(mesh),
              "v 0 0 0\n"
              "v 0.10000000000000001 -2.5 0\n"
              "v 0.33333333333333331 0.66666666666666663 0\n"
              "v 9.9999999999999995e-08 123456.789 0\n"
              "f 1 2 3\n"
              "f 1 3 4\n");
}

// The demo's mesh written and read back as a mesh tool would: every vertex
// the same bits, every face one more than the triangle's indices, so that
// the faces reach the last vertex and never name vertex 0.
TEST(MeshObj, TheDemosMeshReadsBackBitForBit)
{
    reset_demo_state();
    Mesh mesh = build_mesh(current_outline(*start_demo_figure()));
    ASSERT_FALSE(mesh.triangles.empty());
    std::istringstream file(mesh_obj_text(mesh));
    std::string line;
    size_t vertex = 0, face = 0;
    int highest = 0, lowest = 1 << 30;
    while (std::getline(file, line)) {
        char *end;
        if (line.rfind("v ", 0) == 0) {
            ASSERT_LT(vertex, mesh.vertices.size());
            double x = strtod(line.c_str() + 2, &end), y = strtod(end, &end), z = strtod(end, &end);
            EXPECT_EQ(*end, '\0') << line;
            double mesh_x = mesh.vertices[vertex].x(), mesh_y = mesh.vertices[vertex].y();
            EXPECT_EQ(memcmp(&x, &mesh_x, sizeof x), 0) << line;
            EXPECT_EQ(memcmp(&y, &mesh_y, sizeof y), 0) << line;
            EXPECT_EQ(z, 0) << line;
            vertex++;
        } else {
            ASSERT_EQ(line.rfind("f ", 0), 0u) << line;
            ASSERT_LT(face, mesh.triangles.size());
            const char *at = line.c_str() + 2;
            for (int corner = 0; corner < 3; corner++) {
                long index = strtol(at, &end, 10);
                at = end;
                EXPECT_EQ(index, mesh.triangles[face][corner] + 1) << line;
                highest = std::max(highest, (int)index);
                lowest = std::min(lowest, (int)index);
            }
            EXPECT_EQ(*at, '\0') << line;
            face++;
        }
    }
    EXPECT_EQ(vertex, mesh.vertices.size());
    EXPECT_EQ(face, mesh.triangles.size());
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, (int)mesh.vertices.size());
}

}  // namespace
