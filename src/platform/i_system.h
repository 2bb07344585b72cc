// i_system: the small layer that gives the demo what a DOS PC gave it.
//
// The demo is written against PC set-1 scancodes, the 320x200 VGA mode, a
// 16-colour desktop palette repeated over 256 entries and a retrace counter
// that really ticks 70 times a second. Allegro 4.4 under X11 has none of these
// as such; this layer builds each from what the library does offer.
#ifndef I_SYSTEM_H
#define I_SYSTEM_H

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    I_SCANCODE_COUNT = 128,   // set-1 scancodes 0x00..0x7F
    I_TICKS_PER_SECOND = 70,  // retrace_count's rate in the library, and the demo's timer's
};

// Set-1 scancodes of the keys the demo reads.
enum {
    SCAN_ESC = 0x01,  // ends the demo
    SCAN_1 = 0x02,    // 2..9 follow in order: the bone keys are read as SCAN_1 + i
    SCAN_2 = 0x03,
    SCAN_3 = 0x04,
    SCAN_4 = 0x05,
    SCAN_5 = 0x06,  // 5..9 and Tab: the live viewer's bone keys; the demo reads none of them
    SCAN_6 = 0x07,
    SCAN_7 = 0x08,
    SCAN_8 = 0x09,
    SCAN_9 = 0x0A,
    SCAN_TAB = 0x0F,
    SCAN_W = 0x11,  // W, R, I, P, D, H, L and M: the live viewer's own keys; the demo reads none of them
    SCAN_R = 0x13,
    SCAN_I = 0x17,
    SCAN_P = 0x19,
    SCAN_CTRL = 0x1D,
    SCAN_D = 0x20,
    SCAN_H = 0x23,
    SCAN_L = 0x26,
    SCAN_LSHIFT = 0x2A,
    SCAN_M = 0x32,
    SCAN_RSHIFT = 0x36,
    SCAN_F1 = 0x3B,
    SCAN_F2 = 0x3C,
    SCAN_F3 = 0x3D,
    SCAN_F4 = 0x3E,
    SCAN_UP = 0x48,
    SCAN_PGUP = 0x49,
    SCAN_MINUS_PAD = 0x4A,
    SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D,
    SCAN_PLUS_PAD = 0x4E,
    SCAN_DOWN = 0x50,
    SCAN_PGDN = 0x51,
};

// Title of the demo's window.
#define I_WINDOW_TITLE "Velloran Demo"

// Why start-up gives up when there is no display to draw on.
#define I_NO_DISPLAY_TEXT "No X display could be opened (is DISPLAY set?)"

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// Set once the window's close button has been pressed; never cleared.
extern volatile int i_close_requested;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int i_key_down(int scancode);
// Nonzero while the key with this set-1 scancode is held, read from the
// library's own key array, and throughout an update that took a press of it
// (i_take_key_presses), however short that press was. Either Ctrl key reads
// as 0x1D; the grey arrows, PageUp and PageDown read under the codes of
// keypad 8, 2, 4, 6, 9 and 3. ESC (0x01) also reads as held once the window's
// close button was pressed, so the close button ends the demo the way ESC
// does. Scancodes outside 0..127 and those the demo has no use for read as
// released.

int i_key_pressed(int scancode);
// Nonzero throughout an update that took a press of the key with this set-1
// scancode (either of its library keys): a press that began since the
// update before. Read as i_key_down reads.

void i_press_esc(void);
// Puts an ESC keypress into the library's key buffer, as a press of the key
// would, so that a wait for a key ends. The close button's handler and the
// relay of an ending signal call it.

int i_prepare_window(void);
// Gives the window its title and a close-button handler, and has the
// library's keyboard report every key event to the press latch (i_latch),
// from its input thread. Call after allegro_init and after install_keyboard
// (the handler feeds the key buffer). Returns set_close_button_callback's
// result: nonzero when the window has no close button to arm.

int i_start_timer(void);
// Installs a 70 Hz timer of the demo's own. Without one the library's timer
// thread sleeps about 28 ms at a time and retrace_count moves two ticks at
// once; with it the counter moves one tick every 1/70 s, and each tick wakes
// i_wait_retrace. Needs install_timer. Returns install_int_ex's result:
// nonzero when the timer could not be installed.

int i_set_vga_mode(void);
// Switches to a 320x200 256-colour mode, a window standing in for VGA mode
// 13h. Returns set_gfx_mode's result.

int i_set_window_mode(int width, int height);
// Switches to a 256-colour window of the given size, as i_set_vga_mode does
// for 320x200. Returns set_gfx_mode's result; allegro_error says why on
// failure.

void i_set_desktop_palette(void);
// Sets the library's 16 desktop colours repeated over all 256 entries, so
// that entry i shows the colour of entry i mod 16 (the library itself leaves
// entries 16..255 black).

#endif
