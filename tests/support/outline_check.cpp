// Test support: the outline's simplicity through the comparison's measures.

#include "support/outline_check.h"

#include <stdlib.h>

#include <vector>

#include "geometry/measures.h"
#include "figure/pose.h"
#include "model/bones.h"
#include "model/skin.h"

namespace {

std::string point_name(int entry)
{
    return "(" + std::to_string(entry / SKIN_PER_BONE) + "," + std::to_string(entry % SKIN_PER_BONE) + ")";
}

std::string edge_name(const std::vector<int> &order, size_t edge)
{
    return point_name(order[edge]) + "-" + point_name(order[(edge + 1) % order.size()]);
}

// Why the ring does not close after SKIN_COUNT steps, if it does not.
std::string ring_fault()
{
    const SkinPoint *point = outline_head;
    int steps = 0;
    do {
        if (!point)
            return "outline ring broken by a null link";
        point = point->outline_next;
        steps++;
    } while (point != outline_head && steps <= SKIN_COUNT);
    if (steps != SKIN_COUNT)
        return "outline ring does not close after " + std::to_string(SKIN_COUNT) + " steps";
    return "";
}

// skin_table entries in the ring's order from outline_head, one lap.
std::vector<int> table_ring_order()
{
    std::vector<int> order;
    const SkinPoint *point = outline_head;
    do {
        order.push_back((int)(point - skin_table));
        point = point->outline_next;
    } while (point != outline_head);
    return order;
}

}  // namespace

std::string outline_fault(OutlineScope scope)
{
    std::string fault = ring_fault();
    if (!fault.empty())
        return fault;
    std::vector<int> order = table_ring_order();
    Outline ring;
    for (int entry : order)
        ring.push_back(skin_point_of(skin_table[entry]));
    size_t n = ring.size();
    if (scope == WHOLE_OUTLINE && outline_is_simple(ring))
        return "";

    // Two edges in a row always hang on the same or neighbouring bones, so
    // they are in every scope: a zero-length edge or a fold back is a fault.
    for (size_t i = 0; i < n; i++)
        if (!path_is_simple({ring[i], ring[(i + 1) % n], ring[(i + 2) % n]}))
            return "edges " + edge_name(order, i) + " and " + edge_name(order, (i + 1) % n) +
                   " fold back or have zero length";
    for (const Crossing &c : find_crossings(ring)) {
        if (scope == NEIGHBOURING_BONES) {
            bool neighbouring = false;
            for (size_t p : {c.edge_a, (c.edge_a + 1) % n})
                for (size_t q : {c.edge_b, (c.edge_b + 1) % n})
                    neighbouring |= abs(order[p] / SKIN_PER_BONE - order[q] / SKIN_PER_BONE) <= 1;
            if (!neighbouring)
                continue;
        }
        return "edges " + edge_name(order, c.edge_a) + " and " + edge_name(order, c.edge_b) + " meet";
    }
    if (scope == WHOLE_OUTLINE)
        return "the outline is not simple";
    return "";
}
