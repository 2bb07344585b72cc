// Test support: whether the skin's outline, as the model holds it now, is a
// simple polygon, judged by the comparison program's Boost measures.
#pragma once

#include <string>

// Which pairs of outline edges must not meet.
enum OutlineScope {
    WHOLE_OUTLINE,
    // Only edges whose points hang on the same bone or on bones next to each
    // other. The joint limit bounds each joint alone, so the chain may still
    // curl until its skin touches that of a bone two or more places away.
    NEIGHBOURING_BONES,
};

// Empty when the ring from outline_head closes after exactly SKIN_COUNT steps
// and its skin points (base + off) form a simple polygon within `scope`: no
// zero-length edge, no edge folding back along the one before, and no two
// other edges in scope crossing or touching. Otherwise what is wrong, naming
// skin points as "(bone,index)".
std::string outline_fault(OutlineScope scope = WHOLE_OUTLINE);
