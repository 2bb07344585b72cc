// The comparison's measures on hand-made outlines: crossings, simplicity and
// area.

#include <gtest/gtest.h>

#include <math.h>  // atan2, cos, hypot, sin, M_PI

#include <algorithm>
#include <random>
#include <utility>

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

// What testing every pair of non-adjacent edges with Boost finds.
std::vector<Crossing> every_pair(const Outline &outline)
{
    namespace bg = boost::geometry;
    std::vector<Crossing> expected;
    size_t n = outline.size();
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 2; j < n - (i == 0 ? 1 : 0); j++) {
            bg::model::segment<PlanePoint> a(outline[i], outline[(i + 1) % n]),
                b(outline[j], outline[(j + 1) % n]);
            if (!bg::intersects(a, b))
                continue;
            std::vector<PlanePoint> shared;
            bg::intersection(a, b, shared);
            expected.push_back({i, j, shared.empty() ? outline[j] : shared.front()});
        }
    return expected;
}

// find_crossings, and its sweep of the corners whatever the outline, give
// the very pairs, in the same order, and the very points of every_pair.
void expect_every_pair(const Outline &outline)
{
    std::vector<Crossing> expected = every_pair(outline);
    for (const std::vector<Crossing> &found : {find_crossings(outline), find_crossings_by_corners(outline)}) {
        ASSERT_EQ(found.size(), expected.size());
        for (size_t k = 0; k < found.size(); k++) {
            EXPECT_EQ(found[k].edge_a, expected[k].edge_a);
            EXPECT_EQ(found[k].edge_b, expected[k].edge_b);
            EXPECT_TRUE(found[k].at.x() == expected[k].at.x() && found[k].at.y() == expected[k].at.y());
        }
    }
}

struct SweepCase {
    const char *name;
    Outline outline;
};

// Outlines where the order of a sweep line is at its weakest: edges along
// one line, end points shared by several edges, edges along the sweep's
// cross direction, many edges through one point.
const SweepCase sweep_cases[] = {
    // Edge 3 runs back along edge 0, inside it.
    {"collinear_overlap", {{0, 0}, {4, 0}, {4, 2}, {3, 0}, {1, 0}, {1, 2}}},
    // Edge 2 lies on the line of edge 0 and meets it only at its end.
    {"collinear_end_to_end", {{0, 0}, {2, 0}, {2, 1}, {2, 0}, {4, 0}, {4, -1}}},
    // Three corners in one place, each pair of edges there not adjacent
    // meeting.
    {"three_petals", {{0, 0}, {2, 1}, {2, -1}, {0, 0}, {-2, 1}, {-2, -1}, {0, 0}, {1, -3}, {-1, -3}}},
    // Four edges, one of them upright, through the origin inside them.
    {"through_one_point",
     {{-2, -2}, {2, 2}, {2, -2}, {-2, 2}, {0, 2}, {0, -2}, {-2, 0}, {2, 0}, {2, 3}, {-3, 3}, {-3, -3}}},
    // Upright edges along one line, overlapping, and one crossing a level
    // edge.
    {"upright_edges",
     {{0, 0}, {0, 4}, {2, 4}, {2, 1}, {0, 1}, {0, 3}, {-1, 3}, {-1, -1}, {1, -1}, {1, 5}, {-2, 5}, {-2, 0}}},
    // A corner on an upright edge, and edges beginning where others end.
    {"touching_upright", {{0, 0}, {0, 4}, {3, 4}, {0, 2}, {3, 0}, {3, -2}, {0, -2}, {1, 0}}},
    // Doubling back along the previous edge, then crossing it.
    {"fold_back", {{0, 0}, {4, 0}, {2, 0}, {2, 2}, {3, -1}, {1, -1}}},
    // A corner repeated in place: an edge of no length.
    {"repeated_corner", {{0, 0}, {3, 0}, {3, 0}, {3, 3}, {1, -1}}},
    // Two edges leave (0, 4) together, their order told by their far ends,
    // and the upper one is crossed.
    {"two_leave_one_corner", {{1, 2}, {4, 0}, {4, 2}, {0, 4}, {4, 4}, {3, 3}}},
    // Edges set aside at a corner would still cross others in the order.
    {"set_aside_at_a_corner", {{1, 3}, {2, 3}, {1, 4}, {4, 1}, {2, 6}, {4, 0}, {0, 1}, {5, 2}, {0, 5}, {3, 3}}},
    // Edges set aside where they cross leave neighbours that meet.
    {"neighbours_left_behind", {{3, 3}, {2, 2}, {3, 0}, {0, 2}, {3, 2}, {2, 4}, {4, 3}, {0, 3}, {2, 2}}},
};

TEST(Measures, SweepFindsWhatEveryPairFindsOnDegenerateOutlines)
{
    for (const SweepCase &c : sweep_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(every_pair(c.outline).empty());
        expect_every_pair(c.outline);
    }
}

// On tangled walks, wide and tall, with corners on a grid so that many share
// a coordinate or a place, and on stars of long spikes whose tips stray
// across their neighbours', with few crossings or many.
TEST(Measures, SweepFindsWhatEveryPairFinds)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3, 3);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("walk " + std::to_string(round));
        Outline outline;
        int x = 0, y = 0, n = 8 + round * 5;
        for (int i = 0; i < n; i++) {
            // Wide rounds run along x, tall ones along y.
            x += round % 2 ? step(random) : step(random) + 2;
            y += round % 2 ? step(random) + 2 : step(random);
            outline.push_back(PlanePoint(x * 0.5, y * 0.5));
        }
        expect_every_pair(outline);
    }
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE("star " + std::to_string(round));
        Outline outline;
        int n = 16 + round * 24;
        double stray = round % 4 * 1.5 / n;  // how far a tip may stray, in turns
        for (int k = 0; k < n; k++) {
            double turn = (k + (k % 2 ? 0 : stray * (2 * unit(random) - 1))) / n, radius = k % 2 ? 5 : 10;
            outline.push_back(PlanePoint(radius * cos(2 * M_PI * turn), radius * sin(2 * M_PI * turn)));
        }
        expect_every_pair(outline);
    }
    std::uniform_int_distribution<int> across(-20, 20);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("fan " + std::to_string(round));
        // Corners on a grid taken round their middle, a simple outline with
        // many corners that open one way or the other along the sweep, then
        // a few corners swapped with the next for a crossing or two.
        std::vector<std::pair<double, PlanePoint>> corners;
        for (int k = 0; k < 30 + round * 4; k++) {
            PlanePoint p(across(random) * (round % 2 ? 1 : 3), across(random) * (round % 2 ? 3 : 1));
            corners.push_back({atan2(p.y(), p.x()) + 1e-3 * hypot(p.x(), p.y()), p});
        }
        std::sort(corners.begin(), corners.end(),
                  [](const std::pair<double, PlanePoint> &a, const std::pair<double, PlanePoint> &b) {
                      return a.first < b.first;
                  });
        Outline outline;
        for (const auto &c : corners)
            outline.push_back(c.second);
        for (int swaps = round % 3; swaps > 0; swaps--) {
            size_t k = random() % (outline.size() - 1);
            std::swap(outline[k], outline[k + 1]);
        }
        expect_every_pair(outline);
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
