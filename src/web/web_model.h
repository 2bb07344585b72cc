// web_model: the page's figure, one pose skinned by every method of the
// comparison. The page's exports (web_page.cpp) call it every frame, and so
// does the bit-identity trace (tests/web/placement_trace.cpp), built both
// natively and as WebAssembly, so that the two builds can be compared.
//
// Each frame places the figure once per method; the measures, the crossing
// marks, the labels and the drawing all read that one placement.
#ifndef WEB_MODEL_H
#define WEB_MODEL_H

#include "compare/placement.h"   // Placement
#include "compare/skinning.h"    // METHOD_COUNT

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern Placement web_placements[METHOD_COUNT];  // by Method; filled by web_place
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
// Places the figure as it stands by every method into web_placements, once
// each, and measures each outline.

#endif
