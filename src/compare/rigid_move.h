// rigid_move: a rigid move of the plane, the record every skinning method
// takes the bones' moves in (skinning, and Direct Delta Mush in
// src/weights).
#ifndef RIGID_MOVE_H
#define RIGID_MOVE_H

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A turn about the origin followed by a move: p -> R p + (tx, ty), with R
// the turn whose cosine and sine are c and s (from +x toward +y).
struct RigidMove {
    double c, s;
    double tx, ty;
};

#endif
