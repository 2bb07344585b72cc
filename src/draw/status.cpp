// status: labels and values of the status lines.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/status.h"

#include <stdio.h>    // sprintf
#include <allegro.h>  // textout_ex, text_length, text_height, font

#include "control/keyboard.h"  // auto_control
#include "draw/view.h"         // back_buffer, colours, note_drawn_box
#include "model/bones.h"       // selection state

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Each value starts right after its label: 8 pixels per label character.
enum {
    LINE_SPACING = 14,
    BONE_X = 8 * 15,
    SIDE_X = 8 * 26,
    ANGLE_X = 8 * 25,
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// Room for the longest value: "-180.000000    " is 15 characters, an int 11.
static char status_text[32];

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Draws a text at (x, y) and notes its box.
static void draw_text(const char *text, int x, int y, int colour)
{
    textout_ex(back_buffer, font, text, x, y, colour, -1);
    note_drawn_box(back_buffer, x, y, text_length(font, text), text_height(font));
}

// Draws one label and, when there is one, its value already in status_text.
static void draw_status_line(int line, const char *label, int value_x, int show_value)
{
    int y = line * LINE_SPACING;
    draw_text(label, 0, y, COLOUR_RED);
    if (show_value)
        draw_text(status_text, value_x, y, COLOUR_MAGENTA);
}

// Draws the four status lines.
void draw_status(int updates)
{
    sprintf(status_text, "%d", updates);
    draw_status_line(STATUS_COUNT_Y / LINE_SPACING, "Vertical retraces since last update: ", STATUS_COUNT_X, 1);
    sprintf(status_text, "%d", selected_index + 1);
    draw_status_line(1, "Selected bone: ", BONE_X, !auto_control);
    sprintf(status_text, "%d", joint_side);
    draw_status_line(2, "Connected bone to rotate: ", SIDE_X, 1);
    // The trailing blanks write nothing: text is drawn transparently.
    sprintf(status_text, "%f    ", (double)selected_bone->joint_angle[joint_side]);
    draw_status_line(3, "Angle between two bones: ", ANGLE_X, !auto_control);
}
