// bones: the bone table, its links and the angles at the joints.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "model/bones.h"

#include <math.h>     // atan2
#include <allegro.h>  // vector_length_f

#include "model/skin.h"  // skin_table, SKIN_PER_BONE

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double DEGREES_PER_RADIAN = 57.29577951308232;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// The joints lie at (0,0), (3,3), (7,4), (9,3) and (10,1). The blend shares
// match across the first and last inner joints and differ across the middle
// one, so that joint bends its skin unevenly on its two sides.
Bone bone_table[BONE_COUNT] = {
    {0, 0, 3, 3, 0.01f, 0.35f, {0, 0}, {0, 0}, 0, 0},
    {3, 3, 4, 1, 0.35f, 0.4f, {0, 0}, {0, 0}, 0, 0},
    {7, 4, 2, -1, 0.51f, 0.65f, {0, 0}, {0, 0}, 0, 0},
    {9, 3, 1, -2, 0.65f, 0.01f, {0, 0}, {0, 0}, 0, 0},
};

Bone *first_bone = 0;
Bone *selected_bone = 0;
int selected_index = 0;
int joint_side = 1;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Links count bones of an array into a chain, with their joint angles and
// inverse lengths.
void link_bones(Bone *bones, int count)
{
    for (int i = 0; i < count; i++) {
        Bone *bone = &bones[i];
        if (i < count - 1) {
            bone->link[1] = &bones[i + 1];
            update_joint_angle(bone, 1);
        } else {
            bone->link[1] = 0;
            bone->joint_angle[1] = 180;
        }
        if (i == 0) {
            bone->link[0] = 0;
            bone->joint_angle[0] = 180;
        } else {
            bone->link[0] = &bones[i - 1];  // its angle came with bone i-1
        }
        bone->inv_length = (float)(1.0 / vector_length_f(bone->dx, bone->dy, 0));
    }
}

// Completes the table: links, angles, skin heads, inverse lengths, selection.
void init_bones(void)
{
    first_bone = &bone_table[0];
    link_bones(bone_table, BONE_COUNT);
    for (int i = 0; i < BONE_COUNT; i++)
        bone_table[i].skin = &skin_table[SKIN_PER_BONE * i];
    selected_bone = &bone_table[0];
    selected_index = 0;
}

// Angle at one joint, from this bone's direction to the linked bone's.
void update_joint_angle(Bone *bone, int side)
{
    Bone *linked = bone->link[side];
    // atan2 takes x first here: angles are measured from +y, which only
    // shifts both by the same amount and leaves their difference alone.
    double a1 = atan2(-(double)bone->dx, -(double)bone->dy);
    double a2 = atan2((double)linked->dx, (double)linked->dy);
    float angle = (float)(a1 * DEGREES_PER_RADIAN - a2 * DEGREES_PER_RADIAN);
    if (angle <= -180)
        angle = (float)(angle + 360.0);
    else if (angle > 180)
        angle = (float)(angle - 360.0);
    bone->joint_angle[side] = angle;
    linked->joint_angle[1 - side] = -angle;
}

// Walks the chain to the bone at a given place; past the chain's last bone
// the walk stops at the null link.
Bone *bone_at(int index)
{
    Bone *bone = first_bone;
    for (int i = 0; i < index && bone; i++)
        bone = bone->link[1];
    return bone;
}
