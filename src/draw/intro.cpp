// intro: the help texts and the wait for a key.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/intro.h"

#include <allegro.h>  // textout_ex, keypressed, retrace_count

#include "draw/view.h"         // colours
#include "platform/i_video.h"  // i_wait_retrace

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    PROMPT_Y = 152,
    BLINK_BIT = 32,  // 32 ticks shown, 32 hidden: about 0.46 s each
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One help text and where it goes. A sentence leaves blanks where its key
// belongs, and the key name is drawn into them in another colour.
struct HelpText {
    const char *text;
    int x, y;
    int colour;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static const HelpText help_texts[] = {
    {"During the demo:", 0, 16, COLOUR_MAGENTA},
    {"Press            to zoom in", 0, 32, COLOUR_RED},
    {"+ (keypad)", 48, 32, COLOUR_GREEN},
    {"Press            to zoom out", 0, 40, COLOUR_RED},
    {"- (keypad)", 48, 40, COLOUR_GREEN},
    {"Use the        to displace the object", 0, 56, COLOUR_RED},
    {"arrows", 64, 56, COLOUR_GREEN},
    {"Use                 to rotate bone", 0, 64, COLOUR_RED},
    {"PageUp/PageDown", 32, 64, COLOUR_GREEN},
    {"Press    to toggle from front to back joint rotation", 0, 80, COLOUR_RED},
    {"F1", 48, 80, COLOUR_GREEN},
    {"Press    to toggle display of bones", 0, 88, COLOUR_RED},
    {"F2", 48, 88, COLOUR_GREEN},
    {"Press    to toggle display of skin", 0, 96, COLOUR_RED},
    {"F3", 48, 96, COLOUR_GREEN},
    {"Press    to toggle automatic control", 0, 104, COLOUR_RED},
    {"F4", 48, 104, COLOUR_GREEN},
    {"Press a number to select a bone", 0, 120, COLOUR_RED},
    {"Hold down       and         for speed", 0, 136, COLOUR_RED},
    {"SHIFT", 80, 136, COLOUR_GREEN},
    {"CONTROL", 160, 136, COLOUR_GREEN},
    {"Press ESC to quit", 0, 144, COLOUR_GREEN},
};

enum { HELP_TEXT_COUNT = sizeof help_texts / sizeof help_texts[0] };

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Shows the help screen and waits for a key.
void show_intro(void)
{
    textout_centre_ex(screen, font, "Velloran Demo", SCREEN_W / 2, 0, COLOUR_BLACK, -1);
    for (int i = 0; i < HELP_TEXT_COUNT; i++) {
        const HelpText *help = &help_texts[i];
        textout_ex(screen, font, help->text, help->x, help->y, help->colour, -1);
    }
    // A key pressed in the mode dialog must not skip this screen.
    clear_keybuf();
    // The same retrace wait as the main loop's: the help screen may stay up
    // for any length of time, and the library's vsync would wake every
    // millisecond all that while.
    while (!keypressed()) {
        i_wait_retrace();
        // White over its own black glyphs wipes the prompt: it blinks.
        int colour = (retrace_count & BLINK_BIT) ? COLOUR_WHITE : COLOUR_BLACK;
        textout_ex(screen, font, "Press any key to start", 0, PROMPT_Y, colour, -1);
    }
}
