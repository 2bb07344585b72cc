// Test support: simple-polygon check of the skin outline.

#include "support/polygon.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "model/bones.h"
#include "model/skin.h"

namespace {

// Sign of the turn a -> b -> c: 1 toward +y from +x, -1 the other way, 0 in line.
int orientation(PlanePoint a, PlanePoint b, PlanePoint c)
{
    // The product is compared with exactly zero, with no tolerance. For a (0,0), b (2,0), c (2,1)
    // it is 2*1 - 0*2 = 2, so the result is 1.
    double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (cross > 0) - (cross < 0);
}

// c in the bounding box of a-b; with c in line with them, that puts it on a-b.
bool within(PlanePoint a, PlanePoint b, PlanePoint c)
{
    return c.x >= std::min(a.x, b.x) && c.x <= std::max(a.x, b.x) &&
           c.y >= std::min(a.y, b.y) && c.y <= std::max(a.y, b.y);
}

// Closed segments a-b and c-d have a point in common.
bool segments_meet(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d)
{
    int o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    int o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    // Each segment has its ends on different sides of the other's line, or one end on that line.
    if (o1 != o2 && o3 != o4)
        return true;
    // With all four points in line every sign is 0, so only the box tests can find an overlap:
    // (0,0)-(2,0) and (1,0)-(3,0) meet because (1,0) lies within the first.
    return (o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) ||
           (o3 == 0 && within(c, d, a)) || (o4 == 0 && within(c, d, b));
}

std::string corner_name(const std::vector<std::string> &labels, size_t i)
{
    // Without labels, or with too few, a corner goes by its index in the ring.
    return i < labels.size() ? labels[i] : std::to_string(i);
}

std::string edge_name(const std::vector<std::string> &labels, size_t i, size_t n)
{
    return corner_name(labels, i) + "-" + corner_name(labels, (i + 1) % n);
}

}  // namespace

std::string polygon_fault(const std::vector<PlanePoint> &ring,
                          const std::vector<std::string> &labels,
                          const std::function<bool(size_t, size_t)> &checked)
{
    size_t n = ring.size();
    if (n < 3)
        return "fewer than three corners";
    // Neighbouring edges share a corner and would always meet, so they get this test of their own
    // and the pair loop below leaves them out.
    for (size_t i = 0; i < n; i++) {
        PlanePoint a = ring[i], b = ring[(i + 1) % n], c = ring[(i + 2) % n];
        if (a.x == b.x && a.y == b.y)
            return "edge " + edge_name(labels, i, n) + " has zero length";
        // Adjacent edges a-b and b-c overlap beyond b only when c doubles back
        // along the line of a-b.
        double back = (a.x - b.x) * (c.x - b.x) + (a.y - b.y) * (c.y - b.y);
        // From (0,0) to (2,0), going on to (1,0) gives back = (-2)*(-1) = 2, a fold; going on to
        // (3,0) gives -2, a straight run, which is allowed.
        if (orientation(a, b, c) == 0 && back > 0)
            return "edges " + edge_name(labels, i, n) + " and " +
                   edge_name(labels, (i + 1) % n, n) + " fold back on each other";
    }
    for (size_t i = 0; i < n; i++) {
        // Starting at i + 2 passes over the next edge and takes each pair once; with n = 4 that
        // leaves (0,2) and (1,3).
        for (size_t j = i + 2; j < n; j++) {
            if (i == 0 && j == n - 1)
                continue;  // adjacent across the wrap
            // An empty function tests as false, so without a filter every remaining pair is
            // tested.
            if (checked && !checked(i, j))
                continue;
            if (segments_meet(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n]))
                return "edges " + edge_name(labels, i, n) + " and " + edge_name(labels, j, n) +
                       " meet";
        }
    }
    return "";
}

namespace {

// Bone of each corner, in outline order.
std::vector<int> outline_bones()
{
    std::vector<int> bones;
    const SkinPoint *point = outline_head;
    // Walks and stops just as outline_points does, so bones[i] belongs to ring[i]; the scope
    // filter relies on that match.
    for (int steps = 0; point && steps < SKIN_COUNT; steps++) {
        bones.push_back((int)(point->bone - bone_table));
        point = point->outline_next;
        if (point == outline_head)
            break;
    }
    return bones;
}

}  // namespace

std::vector<PlanePoint> outline_points(std::vector<std::string> *labels)
{
    std::vector<PlanePoint> ring;
    const SkinPoint *point = outline_head;
    for (int steps = 0; point && steps < SKIN_COUNT; steps++) {
        ring.push_back({(double)point->base_x + point->off_x, (double)point->base_y + point->off_y});
        if (labels) {
            // The label comes from the point's place in skin_table, not from its bone pointer.
            int entry = (int)(point - skin_table);
            char name[16];
            snprintf(name, sizeof name, "(%d,%d)", entry / SKIN_PER_BONE, entry % SKIN_PER_BONE);
            labels->push_back(name);
        }
        point = point->outline_next;
        if (point == outline_head)
            break;
    }
    return ring;
}

std::string outline_fault(OutlineScope scope)
{
    const SkinPoint *point = outline_head;
    int steps = 0;
    do {
        if (!point)
            return "outline ring broken by a null link";
        point = point->outline_next;
        // The bound lets a ring that is too long, or never returns to the head, reach SKIN_COUNT +
        // 1 steps and then fail the count below, instead of looping for ever.
        steps++;
    } while (point != outline_head && steps <= SKIN_COUNT);
    if (steps != SKIN_COUNT)
        return "outline ring does not close after " + std::to_string(SKIN_COUNT) + " steps";
    std::vector<std::string> labels;
    std::vector<PlanePoint> ring = outline_points(&labels);
    if (scope == WHOLE_OUTLINE)
        return polygon_fault(ring, labels);
    std::vector<int> bones = outline_bones();
    size_t n = bones.size();
    // An edge's two corners may hang on different bones, so one close pair is enough: corners on
    // bones 0,1 against 2,2 are tested (1 and 2 differ by 1), 0,0 against 2,2 are not.
    auto neighbouring = [&](size_t a, size_t b) {
        for (int p : {bones[a], bones[(a + 1) % n]})
            for (int q : {bones[b], bones[(b + 1) % n]})
                if (abs(p - q) <= 1)
                    return true;
        return false;
    };
    // The filter narrows only the pair loop; zero-length edges and folds are still reported
    // anywhere on the outline.
    return polygon_fault(ring, labels, neighbouring);
}
