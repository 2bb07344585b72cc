// web_model: the page's figure, one pose skinned by every method of the
// comparison. The page's exports (web_page.cpp) call it every frame, and so
// does the bit-identity trace (tests/web/placement_trace.cpp), built both
// natively and as WebAssembly, so that the two builds can be compared.
//
// Each frame places the figure once per method; the measures, the crossing
// marks, the labels and the drawing all read that one placement.
#ifndef WEB_MODEL_H
#define WEB_MODEL_H

#include <vector>                // std::vector

#include "compare/measures.h"    // Crossing
#include "compare/skinning.h"    // Method, METHOD_COUNT, PlacedPoint
#include "model/skin.h"          // SKIN_COUNT

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One method's placement of the pose as it stands, and what it measures.
struct MethodFrame {
    PlacedPoint placed[SKIN_COUNT];   // in skin_table order
    std::vector<Crossing> crossings;  // of its outline, in ring order
    double area_ratio;                // outline area over the method's start-pose area
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern MethodFrame web_frames[METHOD_COUNT];  // filled by web_place
extern int limit_on;                          // nonzero: turns go through the joint limit

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void web_start(void);
// Builds the figure and binds the other methods to its start pose. Call once,
// before anything else here.

void web_reset(void);
// The start pose again, with the selection, joint_side, the automatic speeds,
// the key latches, auto_control and the joint limit as the demo starts with
// them. Leaves the view and the display flags to the caller.

int web_turn(float step);
// Turns the chain at selected_bone's joint_side joint by step (library
// units): through rotate_bone while limit_on is set, so that the joint limit
// may refuse it (result 0), otherwise through the bare turn_joint (result 1).

void web_place(void);
// Places the figure as it stands by every method into web_frames, and
// measures each outline.

#endif
