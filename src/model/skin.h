// skin: the 80 points of the figure's surface, 20 tied to each bone, and
// their placement with the bend at the joints.
//
// A point sits at t along its bone, offset along the bone's normal:
//
//            skin point = base + off
//                 ^
//                 | off (turned and, inside a sharp bend, shortened
//                 |      near a joint)
//   start --------+----------------------> end
//                base = start + t * (dx, dy)
//
// Positive offsets lie on the side of the normal (dy, -dx).
#ifndef SKIN_H
#define SKIN_H

#include "model/bones.h"  // Bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SKIN_PER_BONE = 20,
    SKIN_COUNT = SKIN_PER_BONE * BONE_COUNT,
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One skin sample.
struct SkinPoint {
    float t;                  // place along the bone: 0 start joint, 1 end joint
    float offset;             // signed distance from the axis
    Bone *bone;               // the bone it hangs on
    float base_x, base_y;     // the axis point at t
    float off_x, off_y;       // vector from the axis point to the skin
    SkinPoint *outline_next;  // next point around the closed outline
    SkinPoint *next;          // next point of the same bone, or null
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern SkinPoint skin_table[SKIN_COUNT];  // bone-major: entries 20*i.. belong to bone i
extern SkinPoint *outline_head;           // where the outline ring is entered: point 0 of bone 0

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void init_skin(void);
// Ties every point to its bone, links each bone's list and the outline ring
// (positive offsets out in table order, the rest back in reverse), and places
// every point. Needs init_bones first.

void place_skin_point(SkinPoint *point);
// Recomputes base_x, base_y, off_x and off_y from t, offset and the bone's
// current position, vector, inv_length, blend shares and joint angles. The
// neighbours count only through the joint angles, so bring those up to date
// first.

int zone_share(float t, const Bone *bone, int side, double *r);
// Whether place t along the bone lies in its blend zone at joint side (0
// start, 1 end) and, if so, sets r to its zone share there: 0 at the joint, 1
// at the zone's inner edge, as placement uses it (the start zone's r
// unrounded, the end zone's rounded to float). A zone at a free end counts
// too; its joint angle of 180 bends nothing. Returns 0, r untouched, outside.

void place_bone_skin(Bone *bone);
// place_skin_point on each point of the bone's list, in list order.

double joint_bend(float angle);
// How far a joint is from straight, in degrees, from its joint angle in
// degrees: 180 - angle for angle >= 0, -180 - angle below, so 0 in line and
// toward +-180 folded onto itself, signed by the way the chain turns there.

void bend_offset(SkinPoint *point, double r, float angle, float side);
// One joint zone's step on point->off_x/off_y: turns the vector by part of the
// joint's bend, and shrinks it on the inner side of a bend sharper than a
// right angle. r is the zone share (0 at the joint, 1 at the zone's inner
// edge), angle the joint angle in degrees, side the value whose sign marks the
// point's side (-offset in the start zone, offset in the end zone). r is a
// double because the start zone turns by it unrounded; the shrink always uses
// it rounded to float.

#endif
