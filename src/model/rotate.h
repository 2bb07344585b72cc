// rotate: bending the chain at one joint of the selected bone.
#ifndef ROTATE_H
#define ROTATE_H

#include <allegro.h>      // MATRIX_f
#include "model/bones.h"  // Bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    JOINT_LIMIT = 55,  // whole degrees at or below which a joint may only open
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// 1: rotate_bone keeps to the joint limit, as the demo always does. The live
// viewer's L key sets it to 0, and rotate_bone then turns any step through.
extern int joint_limit_on;

// The whole degrees the limit holds joints to: JOINT_LIMIT, the demo's, unless
// the figure being turned brings its own.
extern int joint_limit;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int rotate_bone(float step);
// Turns every bone beyond selected_bone's joint_side joint about that joint by
// step (library units, 256 to a turn, positive from +x toward +y), updates the
// pair of angles there, places the skin of the two bones at the joint anew and
// carries the skin further out along. Returns 0, changing nothing, when the
// joint is folded to joint_limit or less and the step would fold it further,
// or when a folding step would carry it through shut (within 0.01 degrees of
// 0 or past it), which only a step wider than the limit's band can; 1
// otherwise, also at a chain end, where nothing moves. The turn itself is
// turn_joint(selected_bone, joint_side, step). While joint_limit_on is 0 no
// step is refused.

void turn_joint(Bone *bone, int side, float step);
// Turns every bone beyond bone's side joint (0 start, 1 end) about that joint
// by step, with no joint limit: the angle pair there is recomputed, the skin
// of the two bones at the joint placed anew and the skin further out carried
// along. Nothing moves when bone has no neighbour on that side. Leaves the
// selection alone.

void transform_skin(Bone *bone, MATRIX_f *point_matrix, MATRIX_f *vector_matrix);
// Moves the bone's skin rigidly: base points by point_matrix, offset vectors
// by vector_matrix, in list order.

#endif
