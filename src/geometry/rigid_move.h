// rigid_move: a rigid move of the plane, the record every skinning method
// takes the bones' moves in (src/skinning, and Direct Delta Mush in
// src/weights).
#ifndef RIGID_MOVE_H
#define RIGID_MOVE_H

#include "geometry/measures.h"  // PlanePoint

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A turn about the origin followed by a move: p -> R p + (tx, ty), with R
// the turn whose cosine and sine are c and s (from +x toward +y).
struct RigidMove {
    double c, s;
    double tx, ty;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// R p + t. Inline: every method calls it once per point and influence.
inline PlanePoint apply_move(const RigidMove &move, const PlanePoint &p)
{
    return PlanePoint(move.c * p.x() - move.s * p.y() + move.tx, move.s * p.x() + move.c * p.y() + move.ty);
}

#endif
