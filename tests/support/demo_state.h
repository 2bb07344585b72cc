// Test support: puts the demo's globals back to their start-up state and
// stands in for the screen, so model, control and drawing code can be run
// without a display.
#pragma once

#include <allegro.h>

#include <functional>
#include <string>
#include <vector>

// Starts the library without a platform driver (memory bitmaps, fonts and
// matrices work; no window, keyboard or timer). Safe to call repeatedly.
void init_library_for_tests();

// Everything as setup_display leaves it for a mode of the given size: the
// bone table, joint_side, the latches, the automatic speeds, the joint
// limit and its switch as the program starts with them, then start-up's own init_start_state for that size; no
// key held in the library's key array, no key down or press waiting in the
// press latch (i_latch) and no close request. back_buffer is
// (re)made at the given size and cleared.
void reset_demo_state(int screen_w = 320, int screen_h = 200);

// Degrees in one of the library's angle units, 256 to the full turn: the
// tests' own figure, against which the demo's turns are checked.
const double DEGREES_PER_UNIT = 1.40625;

// Selects the bone at place `index` (0..3) as the rotation keys see it;
// joint_side stays as it is.
void select_bone(int index);

// Selects the bone at place `index` and its joint `side` (0 start, 1 end) as
// the pivot.
void select_pivot(int index, int side);

// The angle at the pivot the rotation keys act on.
float pivot_angle();

// The same angle in degrees within (-180, 180].
double wrap_degrees(double degrees);

// Bends joint `side` of the bone at `index` to about `degrees` with one
// rotate_bone step, the short way round, and leaves that bone and side
// selected. Returns rotate_bone's result (0: the joint limit refused).
int bend_joint_to(int index, int side, double degrees);

// A screen without a display: a zeroed graphics driver whose only method is a
// vsync that counts its calls, and a memory bitmap as `screen`.
// While one exists, SCREEN_W/SCREEN_H give its size and vsync() and blits to
// `screen` work. Destroying it puts the previous driver and screen back.
struct FakeScreen {
    FakeScreen(int w, int h);
    ~FakeScreen();
    FakeScreen(const FakeScreen &) = delete;
    FakeScreen &operator=(const FakeScreen &) = delete;

    static int vsync_calls;     // vsync() calls since the last FakeScreen was made
    static void (*on_vsync)();  // optional hook run inside each vsync()

    GFX_DRIVER driver{};
    BITMAP *bitmap = nullptr;
    GFX_DRIVER *saved_driver = nullptr;
    BITMAP *saved_screen = nullptr;
};

// Holds library key codes down in the library's own `key` array (the array
// that the platform layer reads scancodes through) for the object's life.
struct HeldKeys {
    explicit HeldKeys(std::vector<int> codes);
    ~HeldKeys();
    std::vector<int> codes;
};

// Pixels of `bitmap` that hold `colour`, as (x, y) pairs.
std::vector<std::pair<int, int>> pixels_of_colour(BITMAP *bitmap, int colour);

// Number of pixels of `bitmap` that hold `colour`.
int count_colour(BITMAP *bitmap, int colour);

// Empty when the two bitmaps have the same size and the same pixels;
// otherwise the number of differing pixels and the first few of them, as
// "(x,y) actual/expected".
std::string bitmap_difference(BITMAP *actual, BITMAP *expected);

// Whether two 8-bit bitmaps of one size hold the same pixels, row by row.
bool same_pixels(BITMAP *a, BITMAP *b);

// The back buffer against the full-frame path: a whole clear, then
// draw_whole_frame over it. Empty when they agree (bitmap_difference
// otherwise); the back buffer is left as it was.
std::string against_full_frame(const std::function<void()> &draw_whole_frame);
