// Test support: whether a closed outline is a simple polygon, and the skin's
// outline as one.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct PlanePoint {
    double x, y;
};

// Corners of a closed polygon; edge i runs from ring[i] to ring[(i + 1) % n].
// Returns an empty string when the polygon is simple: no edge has zero length,
// no two non-adjacent edges cross or touch, and two adjacent edges meet only in
// their shared corner (no fold back along one line). Otherwise describes the
// first offending pair, naming corners by `labels` when given. When `checked`
// is given, a pair of non-adjacent edges (by index) is only tested if it
// returns true for them.
std::string polygon_fault(const std::vector<PlanePoint> &ring,
                          const std::vector<std::string> &labels = {},
                          const std::function<bool(size_t, size_t)> &checked = {});

// The skin points (base + off) met walking outline_next from outline_head, one
// lap, with labels "(bone,index)". Stops after SKIN_COUNT points even if the
// ring has not closed.
std::vector<PlanePoint> outline_points(std::vector<std::string> *labels = nullptr);

// Which pairs of outline edges must not meet.
enum OutlineScope {
    WHOLE_OUTLINE,
    // Only edges whose points hang on the same bone or on bones next to each
    // other. The joint limit bounds each joint alone, so the chain may still
    // curl until its skin touches that of a bone two or more places away.
    NEIGHBOURING_BONES,
};

// polygon_fault of the outline within `scope`, or a message when the ring does
// not come back to outline_head after exactly SKIN_COUNT steps.
std::string outline_fault(OutlineScope scope = WHOLE_OUTLINE);
