// Figure files of format 2: a mesh of the figure's own, its weights and its
// sprite are read back as written, byte for byte, and a mesh that is not
// the outline's, a triangle turned over or of no area, weights that do not
// add up, places off the texture and a texture that is not there are each
// refused with their place.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "figure/figure_file.h"
#include "support/own_strip.h"

namespace {

// The support's strip (own_strip_data) with the inside vertex where it
// needs a double's digits, and weights graded along x, each row two bones
// but the first, which is the first bone's alone.
FigureData strip_data()
{
    FigureData data = own_strip_data("sprite.png");
    data.mesh_vertices[6] = {2.0000001, 0.25};
    data.uv.clear();
    data.weights.clear();
    for (const ChainJoint &v : data.mesh_vertices) {
        double w = v.x / 4;
        data.weights.push_back({{0, 1 - w}, {1, w}});
        data.uv.push_back({v.x / 4, (v.y + 1) / 2});
    }
    data.weights[0] = {{0, 1.0}};
    return data;
}

// A scratch folder with a PNG beside the figure file.
struct Format2 : public ::testing::Test {
    void SetUp() override
    {
        char pattern[] = "/tmp/format2-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::ifstream png(std::string(RIG_FIXTURES) + "godot/arm.png", std::ios::binary);
        std::ofstream(dir + "/sprite.png", std::ios::binary) << png.rdbuf();
        file = dir + "/strip.json";
    }
    void TearDown() override
    {
        unlink((dir + "/sprite.png").c_str());
        unlink(file.c_str());
        rmdir(dir.c_str());
    }
    bool parse(const std::string &text, FigureData *data, std::string *problem)
    {
        return parse_figure(text, file, data, problem);
    }
    std::string dir, file;
};

TEST_F(Format2, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    std::string text = figure_text(strip_data());
    EXPECT_NE(text.find("\"format\": \"velloran-figure 2\""), std::string::npos);
    FigureData read;
    std::string problem;
    ASSERT_TRUE(parse(text, &read, &problem)) << problem;
    EXPECT_EQ(figure_text(read), text);
    ASSERT_EQ(read.mesh_vertices.size(), 7u);
    EXPECT_EQ(read.mesh_vertices[6].x, 2.0000001);
    EXPECT_EQ(read.mesh_triangles[3], (std::array<int, 3>{3, 6, 4}));
    EXPECT_EQ(read.weights[3].size(), 2u);
    EXPECT_EQ(read.uv[6][1], 0.625);
    EXPECT_EQ(texture_path(read, file), dir + "/sprite.png");
    // A format 1 file is still format 1.
    FigureData plain = strip_data();
    plain.mesh_vertices.clear();
    plain.mesh_triangles.clear();
    plain.weights.clear();
    plain.uv.clear();
    plain.texture.clear();
    EXPECT_NE(figure_text(plain).find("\"format\": \"velloran-figure 1\""), std::string::npos);
    EXPECT_EQ(figure_text(plain).find("mesh"), std::string::npos);
}

// One change to the strip's text.
struct BadRow {
    const char *name;
    const char *old_text, *new_text;
    const char *problem;  // after "FILE: "
};

const BadRow BAD_ROWS[] = {
    {"a_triangle_turned_over", "[3,6,4]", "[3,4,6]",
     "/mesh/triangles/3: turned over: its corners run the other way from the others'"},
    {"a_triangle_of_no_area", "[3,6,4]", "[3,3,4]", "/mesh/triangles/3: a triangle of no area"},
    {"a_corner_not_a_vertex", "[3,6,4]", "[3,7,4]", "/mesh/triangles/3/1: not a vertex, 0 to 6"},
    {"an_outline_edge_off_the_boundary", "      [3,6,4],\n", "",
     "/mesh/triangles: the outline's edge from point 4 to point 5 is not on the mesh's boundary"},
    {"an_outline_vertex_moved", "[4,1]", "[4.5,1]", "/mesh/vertices/3: not where /outline/3 lies"},
    {"weights_that_do_not_add_up", "[[0,1.0]]", "[[0,0.5]]", "/weights/0: weights that add up to 0.500000, not 1"},
    {"a_weight_on_no_bone", "[[0,1.0]]", "[[2,1.0]]", "/weights/0/0/0: not a bone, 0 to 1"},
    {"a_place_off_the_texture", "\"uv\": [\n    [0.0,0.0]", "\"uv\": [\n    [0.0,1.5]",
     "/uv/0: not a place [u, v] from 0 to 1"},
    {"a_texture_that_is_not_there", "\"sprite.png\"", "\"gone.png\"", "/texture: cannot read"},
    {"a_texture_that_is_no_png", "\"sprite.png\"", "\"strip.json\"", "/texture:"},
    {"a_mesh_in_format_1", "velloran-figure 2", "velloran-figure 1", "/mesh: unknown field"},
};

TEST_F(Format2, BadMeshesWeightsAndSpritesAreRefusedWithTheirPlace)
{
    std::string good = figure_text(strip_data());
    std::ofstream(file) << good;
    for (const BadRow &row : BAD_ROWS) {
        SCOPED_TRACE(row.name);
        std::string text = good;
        size_t at = text.find(row.old_text);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, strlen(row.old_text), row.new_text);
        FigureData data;
        std::string problem;
        ASSERT_FALSE(parse(text, &data, &problem));
        EXPECT_EQ(problem.find(file + ": " + row.problem), 0u) << problem;
    }
}

}  // namespace
