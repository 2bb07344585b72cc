// The comparison's measures on hand-made outlines: crossings, simplicity and
// area.

#include <gtest/gtest.h>

#include <random>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include "geometry/measures.h"

namespace {

struct OutlineCase {
    const char *name;
    Outline outline;
    bool simple;
    int crossings;  // pairs of non-adjacent edges that meet
    double area;    // positive for corners running from +x toward +y
};

const OutlineCase outline_cases[] = {
    {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true, 0, 0.5},
    {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0, 1},
    {"square_the_other_way", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true, 0, -1},
    {"concave_l", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, true, 0, 3},
    // Its two lobes turn opposite ways and cancel.
    {"bow_tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false, 1, 0},
    // Corner (2,0) lies on the edge (0,0)-(4,0) without crossing it: both
    // edges at that corner touch it.
    {"corner_on_edge", {{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, false, 2, 8},
    // Two corners in one place: a pinched figure eight, all four edges there
    // meeting each other.
    {"pinched", {{0, 0}, {2, 1}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}, false, 4, 4},
    // Doubling back along the previous edge onto the first.
    {"fold_back", {{0, 0}, {4, 0}, {3, 0}, {3, 3}}, false, 1, 4.5},
    {"repeated_corner", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, false, 1, 0.5},
    {"too_few", {{0, 0}, {1, 0}}, false, 0, 0},
};

TEST(Measures, HandMadeOutlines)
{
    for (const OutlineCase &c : outline_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline_is_simple(c.outline), c.simple);
        EXPECT_EQ(count_crossings(c.outline), c.crossings);
        EXPECT_NEAR(outline_area(c.outline), c.area, 1e-12);
    }
}

// A crossing names its two edges and lies where they cross.
TEST(Measures, BowTieCrossingIsBetweenItsTwoLongEdges)
{
    std::vector<Crossing> found = find_crossings({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].edge_a, 0u);
    EXPECT_EQ(found[0].edge_b, 2u);
    EXPECT_NEAR(found[0].at.x(), 1, 1e-12);
    EXPECT_NEAR(found[0].at.y(), 1, 1e-12);
}

// find_crossings sweeps its edges rather than testing every pair: on
// tangled outlines, wide and tall, with corners on a grid so that many
// share a coordinate or a place, it finds the very pairs and points that
// testing every pair of non-adjacent edges finds.
TEST(Measures, SweepFindsWhatEveryPairFinds)
{
    namespace bg = boost::geometry;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3, 3);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        Outline outline;
        int x = 0, y = 0, n = 8 + round * 5;
        for (int i = 0; i < n; i++) {
            // Wide rounds run along x, tall ones along y.
            x += round % 2 ? step(random) : step(random) + 2;
            y += round % 2 ? step(random) + 2 : step(random);
            outline.push_back(PlanePoint(x * 0.5, y * 0.5));
        }
        std::vector<Crossing> expected;
        for (size_t i = 0; i < outline.size(); i++)
            for (size_t j = i + 2; j < outline.size() - (i == 0 ? 1 : 0); j++) {
                bg::model::segment<PlanePoint> a(outline[i], outline[(i + 1) % n]),
                    b(outline[j], outline[(j + 1) % n]);
                if (!bg::intersects(a, b))
                    continue;
                std::vector<PlanePoint> shared;
                bg::intersection(a, b, shared);
                expected.push_back({i, j, shared.empty() ? outline[j] : shared.front()});
            }
        std::vector<Crossing> found = find_crossings(outline);
        ASSERT_EQ(found.size(), expected.size());
        for (size_t k = 0; k < found.size(); k++) {
            EXPECT_EQ(found[k].edge_a, expected[k].edge_a);
            EXPECT_EQ(found[k].edge_b, expected[k].edge_b);
            EXPECT_TRUE(found[k].at.x() == expected[k].at.x() && found[k].at.y() == expected[k].at.y());
        }
    }
}

// An open line may run straight on through a corner, but not turn back.
TEST(Measures, OpenPathFoldsOnlyWhenItTurnsBack)
{
    EXPECT_TRUE(path_is_simple({{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_FALSE(path_is_simple({{0, 0}, {2, 0}, {1, 0}}));
    EXPECT_FALSE(path_is_simple({{0, 0}, {1, 0}, {1, 0}}));
}

}  // namespace
