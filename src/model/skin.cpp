// skin: the skin table, the outline ring and the placement of points.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "model/skin.h"

#include <stdlib.h>   // abs
#include <allegro.h>  // MATRIX_f, get_z_rotate_matrix_f, apply_matrix_f

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double LIBRARY_UNITS_PER_DEGREE = 0.7111111111111111;  // 256 / 360
static const double ONE_NINETIETH = 0.011111111111111112;
static const int SHRINK_BELOW = 90;  // joints closer than a right angle shrink their inner side

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// (t, offset) of every point; the sides alternate, even indices positive.
// The figure is narrow at both tips: bone 0 widens from 0.08, bone 3 narrows
// to 0.08.
// Kept as laid out (four points a line, as they pair up across each bone), not one entry a line.
// clang-format off
SkinPoint skin_table[SKIN_COUNT] = {
    // bone 0
    {0.05f, 0.08f}, {0.07f, -0.1f}, {0.1f, 0.15f}, {0.15f, -0.2f},
    {0.2f, 0.3f}, {0.28f, -0.3f}, {0.37f, 0.35f}, {0.4f, -0.4f},
    {0.42f, 0.4f}, {0.48f, -0.45f}, {0.54f, 0.5f}, {0.6f, -0.55f},
    {0.65f, 0.6f}, {0.71f, -0.62f}, {0.78f, 0.63f}, {0.84f, -0.64f},
    {0.948f, 0.65f}, {0.952f, -0.65f}, {0.996f, 0.65f}, {0.998f, -0.65f},
    // bone 1
    {0.005f, 0.65f}, {0.007f, -0.65f}, {0.03f, 0.65f}, {0.035f, -0.66f},
    {0.1f, 0.68f}, {0.18f, -0.68f}, {0.29f, 0.72f}, {0.4f, -0.72f},
    {0.42f, 0.68f}, {0.48f, -0.61f}, {0.54f, 0.6f}, {0.6f, -0.77f},
    {0.65f, 0.72f}, {0.7f, -0.72f}, {0.77f, 0.68f}, {0.82f, -0.66f},
    {0.88f, 0.65f}, {0.92f, -0.65f}, {0.96f, 0.65f}, {0.98f, -0.65f},
    // bone 2
    {0.0f, 0.65f}, {0.07f, -0.65f}, {0.1f, 0.65f}, {0.15f, -0.65f},
    {0.2f, 0.65f}, {0.28f, -0.65f}, {0.37f, 0.65f}, {0.4f, -0.65f},
    {0.42f, 0.65f}, {0.48f, -0.65f}, {0.54f, 0.65f}, {0.6f, -0.65f},
    {0.65f, 0.65f}, {0.7f, -0.65f}, {0.77f, 0.65f}, {0.82f, -0.65f},
    {0.88f, 0.65f}, {0.92f, -0.65f}, {0.96f, 0.65f}, {0.98f, -0.65f},
    // bone 3
    {0.05f, 0.65f}, {0.07f, -0.65f}, {0.1f, 0.65f}, {0.15f, -0.65f},
    {0.2f, 0.64f}, {0.28f, -0.63f}, {0.37f, 0.62f}, {0.4f, -0.6f},
    {0.42f, 0.55f}, {0.48f, -0.5f}, {0.54f, 0.45f}, {0.6f, -0.4f},
    {0.65f, 0.4f}, {0.7f, -0.35f}, {0.77f, 0.3f}, {0.82f, -0.3f},
    {0.88f, 0.2f}, {0.92f, -0.15f}, {0.96f, 0.1f}, {0.98f, -0.08f},
};
// clang-format on

SkinPoint *outline_head = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Builds the lists and the outline ring and gives the skin its first pose.
void init_skin(void)
{
    outline_head = &skin_table[0];
    SkinPoint *positive_tail = &skin_table[0];  // last point out along the positive side
    SkinPoint *negative_head = &skin_table[0];  // first point back along the negative side
    for (int i = 0; i < BONE_COUNT; i++) {
        for (int j = 0; j < SKIN_PER_BONE; j++) {
            SkinPoint *point = &skin_table[SKIN_PER_BONE * i + j];
            point->bone = &bone_table[i];
            if (point->offset > 0) {
                positive_tail->outline_next = point;
                positive_tail = point;
            } else {
                point->outline_next = negative_head;
                negative_head = point;
            }
            point->next = j < SKIN_PER_BONE - 1 ? point + 1 : 0;
            place_skin_point(point);
        }
    }
    positive_tail->outline_next = negative_head;  // across the far tip
}

// Places one point from its bone as the bone stands now.
void place_skin_point(SkinPoint *point)
{
    const Bone *bone = point->bone;
    double t = point->t;
    point->base_x = (float)(bone->x + bone->dx * t);
    point->base_y = (float)(bone->y + bone->dy * t);
    point->off_x = (float)((double)bone->dy * bone->inv_length * point->offset);
    point->off_y = (float)(-(double)bone->dx * bone->inv_length * point->offset);

    double r;
    if (zone_share(point->t, bone, 0, &r))
        bend_offset(point, r, bone->joint_angle[0], -point->offset);
    if (zone_share(point->t, bone, 1, &r))
        bend_offset(point, r, bone->joint_angle[1], point->offset);
}

// Tests one blend zone and gives the share within it.
int zone_share(float t, const Bone *bone, int side, double *r)
{
    double place = t;
    if (side == 0 && place < bone->blend_start) {
        *r = place / bone->blend_start;
        return 1;
    }
    // 1 - blend_end stays unrounded: a point right on the zone edge must
    // fall on the same side of it every time.
    if (side == 1 && place > 1.0 - bone->blend_end) {
        *r = (float)((1.0 - place) / bone->blend_end);
        return 1;
    }
    return 0;
}

// Places every point of one bone.
void place_bone_skin(Bone *bone)
{
    for (SkinPoint *point = bone->skin; point; point = point->next)
        place_skin_point(point);
}

// The joint's distance from straight, with the chain's turn as its sign.
double joint_bend(float angle)
{
    double straight = angle >= 0 ? 180 : -180;
    return straight - angle;
}

// Turns the vector toward the halfway direction at the joint and shrinks it
// on the inner side of a sharp bend.
void bend_offset(SkinPoint *point, double r, float angle, float side)
{
    // At the joint (r = 0) the vector turns by half the bend, so the skins of
    // the two bones meet in the middle.
    float turn = (float)(0.5 * (1 - r) * joint_bend(angle));
    float library_angle = (float)(-turn * LIBRARY_UNITS_PER_DEGREE);

    MATRIX_f rotation;
    float x, y, z;
    get_z_rotate_matrix_f(&rotation, library_angle);
    apply_matrix_f(&rotation, point->off_x, point->off_y, 0, &x, &y, &z);
    point->off_x = x;
    point->off_y = y;

    // The inner side is the one the chain turns toward; without the shrink
    // its skin would fold over itself once the bones close past 90 degrees.
    int whole = abs((int)angle);
    int inner = (side > 0 && angle > 0) || (side < 0 && angle < 0);
    if (whole < SHRINK_BELOW && inner) {
        // Every step of k in double: 1 - rf in float would lose the low bits
        // of rf when it is below one half.
        double rf = (float)r;
        float k = (float)(1.0 - (1.0 - rf) * (1.0 - whole * ONE_NINETIETH));
        point->off_x = (float)(point->off_x * (double)k);
        point->off_y = (float)(point->off_y * (double)k);
    }
}
