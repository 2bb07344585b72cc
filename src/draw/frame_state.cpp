// frame_state: the state a frame is drawn from, and the two frames' spans.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/frame_state.h"

#include <string.h>              // memcmp, memcpy, memset

#include "control/keyboard.h"    // auto_control
#include "draw/skin_draw.h"      // show_ribs
#include "draw/view.h"           // back_buffer, view_*, show_bones, drawn_rows, COLOUR_WHITE
#include "model/bones.h"         // bone_table, the selection
#include "model/skin.h"          // skin_table

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Everything a frame is drawn from. Made by take_state alone, its bytes
// padding included, so that two records compare with memcmp.
struct ShownState {
    Bone bones[BONE_COUNT];
    SkinPoint skin[SKIN_COUNT];
    const Bone *selected_bone;
    int selected_index, joint_side;
    int show_bones, show_ribs, auto_control;
    float view_scale, view_x, view_y;
    int updates;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static ShownState shown_state;      // as the last frame was drawn
static ShownState current_state;    // filled by every call of frame_state_changed
static int state_kept = 0;          // shown_state holds a drawn frame's state

static DrawnRows drawn[2];          // the two frames' spans
static int last_drawn = 0;          // drawn[last_drawn]: the frame shown last

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The state as it stands.
static void take_state(ShownState *state, int updates)
{
    memset(state, 0, sizeof *state);
    memcpy(state->bones, bone_table, sizeof state->bones);
    memcpy(state->skin, skin_table, sizeof state->skin);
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
    if (state_kept && memcmp(&current_state, &shown_state, sizeof shown_state) == 0)
        return 0;
    memcpy(&shown_state, &current_state, sizeof shown_state);
    state_kept = 1;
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
