// keyboard: step size, view moves, rotation, toggles and bone selection.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "control/keyboard.h"

#include "draw/skin_draw.h"     // show_ribs
#include "draw/view.h"          // view_scale, view_x, view_y, show_bones
#include "model/bones.h"        // selection state, bone_at
#include "model/rotate.h"       // rotate_bone
#include "platform/i_latch.h"   // i_take_key_presses
#include "platform/i_system.h"  // i_key_down, i_key_pressed

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const float FINE_STEP = 0.05f;   // per update, with no modifier held
static const float COARSE_STEP = 0.5f;  // with Ctrl held

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int key_latch[I_SCANCODE_COUNT];
int auto_control = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Bones and ribs shown, automatic control off.
void init_display_flags(void)
{
    show_ribs = 1;
    show_bones = 1;
    auto_control = 0;
}

// Once-per-press test for the toggle keys.
int key_pressed_once(int scancode)
{
    // A new press acts even when no update saw the last one let go.
    if (i_key_pressed(scancode)) {
        key_latch[scancode] = 1;
        return 1;
    }
    if (!i_key_down(scancode)) {
        key_latch[scancode] = 0;
        return 0;
    }
    if (key_latch[scancode])
        return 0;
    key_latch[scancode] = 1;
    return 1;
}

// Reads the keyboard once and acts on it.
void handle_input(void)
{
    i_take_key_presses();
    float step = i_key_down(SCAN_CTRL) ? COARSE_STEP : FINE_STEP;
    if (i_key_down(SCAN_LSHIFT) || i_key_down(SCAN_RSHIFT))
        step = (float)(step * 2.0);

    if (i_key_down(SCAN_MINUS_PAD))
        view_scale = view_scale - step;
    if (i_key_down(SCAN_PLUS_PAD))
        view_scale = view_scale + step;

    float offset = (float)(2.0 * step);
    if (i_key_down(SCAN_LEFT))
        view_x = view_x - offset;
    if (i_key_down(SCAN_RIGHT))
        view_x = view_x + offset;
    if (i_key_down(SCAN_UP))
        view_y = view_y - offset;
    if (i_key_down(SCAN_DOWN))
        view_y = view_y + offset;

    // A refused step leaves the figure as it was; nothing to report.
    if (i_key_down(SCAN_PGDN))
        rotate_bone(step);
    if (i_key_down(SCAN_PGUP))
        rotate_bone(-step);

    if (key_pressed_once(SCAN_F1))
        joint_side = (joint_side + 1) % 2;
    if (key_pressed_once(SCAN_F2))
        show_bones = !show_bones;
    if (key_pressed_once(SCAN_F3))
        show_ribs = !show_ribs;
    if (key_pressed_once(SCAN_F4))
        auto_control = !auto_control;

    // Selection comes last, so a rotation key in the same update still acts
    // on the bone that was selected before it.
    for (int i = 0; i < BONE_COUNT; i++) {
        if (i_key_down(SCAN_1 + i)) {
            selected_index = i;
            selected_bone = bone_at(i);
            break;
        }
    }
}
