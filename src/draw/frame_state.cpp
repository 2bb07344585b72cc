// frame_state: the state a frame is drawn from, and the two frames' spans.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/frame_state.h"

#include <stddef.h>  // offsetof
#include <string.h>  // memcmp, memcpy, memset

#include "control/keyboard.h"  // auto_control
#include "draw/skin_draw.h"    // show_ribs
#include "draw/view.h"         // back_buffer, view_*, show_bones, drawn_rows, COLOUR_WHITE
#include "model/bones.h"       // first_bone, the selection
#include "model/skin.h"        // outline_head

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    // The most bones and outline points a kept state holds; a figure with
    // more is drawn at every pass.
    KEPT_BONES = 64,
    KEPT_POINTS = 4096,
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Everything a frame is drawn from: the figure as the drawing walks it (the
// chain from first_bone, the outline ring from outline_head). Made by
// take_state alone, its bytes padding included, so that two records compare
// with memcmp over their counts.
struct ShownState {
    int bone_count, point_count;  // past KEPT_*: too many to keep
    const Bone *selected_bone;
    int selected_index, joint_side;
    int show_bones, show_ribs, auto_control;
    float view_scale, view_x, view_y;
    int updates;
    Bone bones[KEPT_BONES];
    SkinPoint skin[KEPT_POINTS];
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static ShownState shown_state;    // as the last frame was drawn
static ShownState current_state;  // filled by every call of frame_state_changed
static int state_kept = 0;        // shown_state holds a drawn frame's state

static DrawnRows drawn[2];  // the two frames' spans
static int last_drawn = 0;  // drawn[last_drawn]: the frame shown last

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The state as it stands.
static void take_state(ShownState *state, int updates)
{
    memset(state, 0, offsetof(ShownState, bones));
    int bones = 0, points = 0;
    for (const Bone *bone = first_bone; bone; bone = bone->link[1], bones++)
        if (bones < KEPT_BONES)
            memcpy(&state->bones[bones], bone, sizeof *bone);
    const SkinPoint *point = outline_head;
    do {
        if (points < KEPT_POINTS)
            memcpy(&state->skin[points], point, sizeof *point);
        points++;
        point = point->outline_next;
    } while (point != outline_head);
    state->bone_count = bones;
    state->point_count = points;
    state->selected_bone = selected_bone;
    state->selected_index = selected_index;
    state->joint_side = joint_side;
    state->show_bones = show_bones;
    state->show_ribs = show_ribs;
    state->auto_control = auto_control;
    state->view_scale = view_scale;
    state->view_x = view_x;
    state->view_y = view_y;
    state->updates = updates;
}

// A run's start: nothing kept, the last frame whole.
void forget_shown_frame(void)
{
    state_kept = 0;
    i_note_drawn_whole(&drawn[last_drawn]);
}

// The state against the last drawn frame's.
int frame_state_changed(int updates)
{
    take_state(&current_state, updates);
    size_t size = offsetof(ShownState, bones);
    int kept = current_state.bone_count <= KEPT_BONES && current_state.point_count <= KEPT_POINTS;
    if (kept) {
        size_t bones = sizeof(Bone) * (size_t)current_state.bone_count;
        size_t points = sizeof(SkinPoint) * (size_t)current_state.point_count;
        if (state_kept && memcmp(&current_state, &shown_state, size) == 0 &&
            memcmp(current_state.bones, shown_state.bones, bones) == 0 &&
            memcmp(current_state.skin, shown_state.skin, points) == 0)
            return 0;
        memcpy(shown_state.bones, current_state.bones, bones);
        memcpy(shown_state.skin, current_state.skin, points);
    }
    memcpy(&shown_state, &current_state, size);
    state_kept = kept;
    return 1;
}

// The last frame's spans cleared, this frame's emptied for noting.
void start_frame(void)
{
    i_clear_drawn(back_buffer, &drawn[last_drawn], COLOUR_WHITE);
    DrawnRows *now = &drawn[1 - last_drawn];
    i_forget_drawn(now);
    drawn_rows = now;
}

// This frame becomes the last.
void finish_frame(void)
{
    drawn_rows = 0;
    last_drawn = 1 - last_drawn;
}

const DrawnRows *rows_drawn_before(void)
{
    return &drawn[1 - last_drawn];
}

const DrawnRows *rows_drawn_last(void)
{
    return &drawn[last_drawn];
}
