// i_system: scancodes, the VGA stand-in, the palette and the 70 Hz timer.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_system.h"

#include <allegro.h>  // key, timers, graphics modes, palette

#include "platform/i_latch.h"  // i_latch_key_event, i_press_taken
#include "platform/i_video.h"  // i_note_tick

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One set-1 scancode and the library key codes that stand for it (0 = none).
struct KeyAlias {
    int scancode;
    int code[2];
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// volatile: the library's input thread sets it while the main loop reads it,
// so every read must go to memory.
volatile int i_close_requested = 0;

// The keys the demo reads. On a PC keyboard the grey arrows, PageUp and
// PageDown share their scancodes with keypad 8, 2, 4, 6, 9 and 3, and both
// Ctrl keys share SCAN_CTRL; the library tells them apart, so each gets both
// codes.
static const KeyAlias scancode_keys[] = {
    {SCAN_ESC, {KEY_ESC, 0}},
    {SCAN_1, {KEY_1, 0}},
    {SCAN_2, {KEY_2, 0}},
    {SCAN_3, {KEY_3, 0}},
    {SCAN_4, {KEY_4, 0}},
    {SCAN_5, {KEY_5, 0}},
    {SCAN_6, {KEY_6, 0}},
    {SCAN_7, {KEY_7, 0}},
    {SCAN_8, {KEY_8, 0}},
    {SCAN_9, {KEY_9, 0}},
    {SCAN_TAB, {KEY_TAB, 0}},
    {SCAN_W, {KEY_W, 0}},
    {SCAN_R, {KEY_R, 0}},
    {SCAN_I, {KEY_I, 0}},
    {SCAN_P, {KEY_P, 0}},
    {SCAN_CTRL, {KEY_LCONTROL, KEY_RCONTROL}},
    {SCAN_D, {KEY_D, 0}},
    {SCAN_H, {KEY_H, 0}},
    {SCAN_L, {KEY_L, 0}},
    {SCAN_LSHIFT, {KEY_LSHIFT, 0}},
    {SCAN_M, {KEY_M, 0}},
    {SCAN_RSHIFT, {KEY_RSHIFT, 0}},
    {SCAN_F1, {KEY_F1, 0}},
    {SCAN_F2, {KEY_F2, 0}},
    {SCAN_F3, {KEY_F3, 0}},
    {SCAN_F4, {KEY_F4, 0}},
    {SCAN_UP, {KEY_UP, KEY_8_PAD}},
    {SCAN_PGUP, {KEY_PGUP, KEY_9_PAD}},
    {SCAN_MINUS_PAD, {KEY_MINUS_PAD, 0}},
    {SCAN_LEFT, {KEY_LEFT, KEY_4_PAD}},
    {SCAN_RIGHT, {KEY_RIGHT, KEY_6_PAD}},
    {SCAN_PLUS_PAD, {KEY_PLUS_PAD, 0}},
    {SCAN_DOWN, {KEY_DOWN, KEY_2_PAD}},
    {SCAN_PGDN, {KEY_PGDN, KEY_3_PAD}},
};

enum { KEY_ALIAS_COUNT = sizeof scancode_keys / sizeof scancode_keys[0] };

static_assert((int)KEY_MAX <= (int)I_LATCH_SLOTS, "a latch slot for every library key code");

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The library key codes of one set-1 scancode, or NULL.
static const KeyAlias *alias_of(int scancode)
{
    for (int a = 0; a < KEY_ALIAS_COUNT; a++)
        if (scancode_keys[a].scancode == scancode)
            return &scancode_keys[a];
    return NULL;
}

// Reads one set-1 scancode from the library's key array and this update's
// presses.
int i_key_down(int scancode)
{
    if (scancode == SCAN_ESC && i_close_requested)
        return 1;
    const KeyAlias *alias = alias_of(scancode);
    if (!alias)
        return 0;
    for (int c = 0; c < 2; c++) {
        int code = alias->code[c];
        if (code != 0 && (key[code] || i_press_taken(code)))
            return 1;
    }
    return 0;
}

// This update's presses of one set-1 scancode.
int i_key_pressed(int scancode)
{
    const KeyAlias *alias = alias_of(scancode);
    if (!alias)
        return 0;
    return (alias->code[0] != 0 && i_press_taken(alias->code[0])) ||
           (alias->code[1] != 0 && i_press_taken(alias->code[1]));
}

// An ESC keypress in the form simulate_keypress takes: scancode high, ASCII low.
void i_press_esc(void)
{
    simulate_keypress((KEY_ESC << 8) | 27);
}
END_OF_FUNCTION(i_press_esc)

// Runs on the library's input thread when the close button is pressed. The
// ESC in the key buffer ends a wait for a key (the mode dialog cancels, the
// help screen goes on to the main loop, which then sees ESC held).
static void on_close_button(void)
{
    i_close_requested = 1;
    i_press_esc();
}
END_OF_STATIC_FUNCTION(on_close_button)

// Runs on the library's input thread (under its X lock) for every key event:
// the library's key code, plus 0x80 for a release.
static void on_key_event(int scancode)
{
    i_latch_key_event(scancode & 0x7F, !(scancode & 0x80));
}
END_OF_STATIC_FUNCTION(on_key_event)

// Titles the window, arms its close button and latches the key presses.
int i_prepare_window(void)
{
    set_window_title(I_WINDOW_TITLE);
    LOCK_VARIABLE(i_close_requested);  // the close handler writes it: keep it from being paged out
    LOCK_FUNCTION(on_close_button);    // the handler's code too, as the library asks of every handler
    LOCK_FUNCTION(i_press_esc);        // and what it calls
    LOCK_FUNCTION(on_key_event);
    // Set before there is a window, so before the input thread has a key
    // event to call it for.
    keyboard_lowlevel_callback = on_key_event;
    return set_close_button_callback(on_close_button);
}

// Wakes the retrace wait. Its being installed is also what keeps the timer
// thread at 70 Hz.
static void on_timer_tick(void)
{
    i_note_tick();
}
END_OF_STATIC_FUNCTION(on_timer_tick)

// Installs the 70 Hz timer.
int i_start_timer(void)
{
    LOCK_FUNCTION(on_timer_tick);  // a timer handler is locked like any other (a no-op off DOS)
    return install_int_ex(on_timer_tick, BPS_TO_TIMER(I_TICKS_PER_SECOND));
}

// Opens the 320x200 8-bit window.
int i_set_vga_mode(void)
{
    return i_set_window_mode(320, 200);
}

// Opens an 8-bit window of any size.
int i_set_window_mode(int width, int height)
{
    set_color_depth(8);
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0);
}

// Spreads the 16 desktop colours over the whole palette.
void i_set_desktop_palette(void)
{
    PALETTE repeated;
    for (int i = 0; i < PAL_SIZE; i++)
        repeated[i] = desktop_palette[i % 16];
    set_palette(repeated);
}
