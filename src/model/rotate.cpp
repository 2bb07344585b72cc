// rotate: the joint limit and the turn of the outer chain.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "model/rotate.h"

#include <math.h>    // fabs
#include <stdlib.h>  // abs

#include "model/skin.h"  // SkinPoint, place_bone_skin

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double DEGREES_PER_STEP_UNIT = 360.0 / 256;  // the library's angle unit
// How near folded shut a closing step may carry a joint: a hundredth of a
// degree, far above the float error of an angle taken from the bones' vectors,
// so the turned joint keeps its side of 0.
static const double SHUT_MARGIN = 0.01;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int joint_limit_on = 1;
int joint_limit = JOINT_LIMIT;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Whether the joint limit lets a step through.
static int step_allowed(float angle, float step)
{
    // A step that opens the joint has the angle's sign, zero counting as
    // positive.
    int opens = (step < 0) == (angle < 0);
    if (abs((int)angle) > joint_limit) {
        // The limit is a band a closing step cannot jump: one that would carry
        // the joint through shut, to the other side of 0 where the same step
        // counts as opening, is refused as one inside the band. Only a step
        // wider than the band can, so the demo's steps never meet this.
        return opens || fabs(angle) - fabs(step) * DEGREES_PER_STEP_UNIT >= SHUT_MARGIN;
    }
    // Folded tight: only a step that opens the joint is taken. The step's size
    // is not looked at, so a taken step may carry the joint a little past the
    // limit.
    return opens;
}

// Turns the chain beyond the pivot joint, within the joint limit.
int rotate_bone(float step)
{
    if (joint_limit_on && !step_allowed(selected_bone->joint_angle[joint_side], step))
        return 0;
    turn_joint(selected_bone, joint_side, step);
    return 1;
}

// Turns everything beyond one joint of a bone about that joint.
void turn_joint(Bone *bone, int side, float step)
{
    float pivot_x = bone->x;
    float pivot_y = bone->y;
    if (side == 1) {
        pivot_x = bone->x + bone->dx;
        pivot_y = bone->y + bone->dy;
    }

    // pivot matrix: p -> R (p - P) + P
    MATRIX_f rotation, to_origin, turned, back, pivot;
    get_z_rotate_matrix_f(&rotation, step);
    get_translation_matrix_f(&to_origin, -pivot_x, -pivot_y, 0);
    matrix_mul_f(&to_origin, &rotation, &turned);
    get_translation_matrix_f(&back, pivot_x, pivot_y, 0);
    matrix_mul_f(&turned, &back, &pivot);

    if (!bone->link[side])
        return;

    float z;
    Bone *current = bone;
    do {
        Bone *linked = current->link[side];
        apply_matrix_f(&pivot, linked->x, linked->y, 0, &linked->x, &linked->y, &z);
        apply_matrix_f(&rotation, linked->dx, linked->dy, 0, &linked->dx, &linked->dy, &z);
        if (current == bone) {
            // Only this joint's angle changed, so only the skin of the two
            // bones that meet here bends anew; further out it moves as a piece.
            update_joint_angle(bone, side);
            place_bone_skin(bone);
            place_bone_skin(linked);
        } else {
            transform_skin(linked, &pivot, &rotation);
        }
        current = linked;
    } while (current->link[side]);
}

// Carries a bone's placed skin through a rigid move.
void transform_skin(Bone *bone, MATRIX_f *point_matrix, MATRIX_f *vector_matrix)
{
    float z;
    for (SkinPoint *point = bone->skin; point; point = point->next) {
        apply_matrix_f(point_matrix, point->base_x, point->base_y, 0, &point->base_x, &point->base_y, &z);
        apply_matrix_f(vector_matrix, point->off_x, point->off_y, 0, &point->off_x, &point->off_y, &z);
    }
}
