// bones: the figure's chain of four bones and the selection that the
// controls act on.
//
//        bone 0        bone 1          bone 2     bone 3
//   (0,0)------>(3,3)------->(7,4)------->(9,3)----->(10,1)
//   start  [0]  end [1]                              free end
//
// Index 0 of link and joint_angle is always a bone's start joint, index 1
// its end joint. Model y grows downward, as on the screen.
#ifndef BONES_H
#define BONES_H

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    BONE_COUNT = 4,
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct SkinPoint;

// One bone of the chain.
struct Bone {
    float x, y;            // start joint, model units
    float dx, dy;          // vector from the start joint to the end joint
    float blend_start;     // share of the length, from the start joint, where the skin follows that joint's bend
    float blend_end;       // the same from the end joint
    Bone *link[2];         // previous and next bone; null at a chain end
    float joint_angle[2];  // degrees in (-180, 180]; 180 = in line, and at a chain end
    float inv_length;      // 1 / |(dx, dy)|; lengths never change
    SkinPoint *skin;       // first of the bone's skin points
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern Bone bone_table[BONE_COUNT];  // the chain, in order
extern Bone *first_bone;             // bone 0; every walk starts here
extern Bone *selected_bone;          // the bone the rotation keys act on
extern int selected_index;           // its place 0..3 in the chain
extern int joint_side;               // pivot joint of selected_bone: 0 start, 1 end

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void init_bones(void);
// Links the chain, computes every joint angle and inv_length, points each
// bone at its 20 entries of skin_table and selects bone 0. Leaves joint_side
// alone. Positions are those of the table; run it once, before init_skin.

void link_bones(Bone *bones, int count);
// Links bones[0 .. count - 1] into a chain in array order (link[0] previous,
// link[1] next, null at the ends), computes every joint angle from the
// vectors (180 at the two free ends) and every inv_length. init_bones does
// this for bone_table; a figure of any size is linked the same way.

void update_joint_angle(Bone *bone, int side);
// Recomputes bone->joint_angle[side] from the current vectors of bone and of
// bone->link[side] (which must not be null), normalised into (-180, 180], and
// stores its plain negation as the linked bone's angle at the same joint.

Bone *bone_at(int index);
// The bone index places along the chain from first_bone (0..3 in the
// demo's); null for a place past a shorter chain's last bone.

#endif
