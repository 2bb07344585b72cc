// Test support: reset of the demo's globals and a display-free screen.

#include "support/demo_state.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "app/demo.h"
#include "control/autopilot.h"
#include "control/keyboard.h"
#include "draw/view.h"
#include "model/bones.h"
#include "model/rotate.h"
#include "platform/i_latch.h"
#include "platform/i_system.h"

namespace {

// The state the program starts with before start-up runs (the bone table,
// the pivot side, the latches, the automatic speeds, the joint limit and its
// switch), copied before any
// test runs. They are constant-initialised, so complete before this copy.
struct Pristine {
    Bone bones[BONE_COUNT];
    int side;
    int latch[I_SCANCODE_COUNT];
    float speed[BONE_COUNT];
    int limit, limit_degrees;
    Pristine() : side(joint_side), limit(joint_limit_on), limit_degrees(joint_limit)
    {
        memcpy(bones, bone_table, sizeof bones);
        memcpy(latch, key_latch, sizeof latch);
        memcpy(speed, auto_speed, sizeof speed);
    }
};
const Pristine pristine;

bool library_started = false;

void fake_vsync()
{
    FakeScreen::vsync_calls++;
    // The hook runs after the count is raised, so it sees the current call included.
    if (FakeScreen::on_vsync)
        FakeScreen::on_vsync();
}

}  // namespace

int FakeScreen::vsync_calls = 0;
void (*FakeScreen::on_vsync)() = nullptr;

void init_library_for_tests()
{
    if (library_started)
        return;
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // Bitmaps made by create_bitmap from here on hold one byte per pixel, which same_pixels relies
    // on when it compares rows.
    set_color_depth(8);
    library_started = true;
}

void reset_demo_state(int screen_w, int screen_h)
{
    init_library_for_tests();
    memcpy(bone_table, pristine.bones, sizeof bone_table);
    joint_side = pristine.side;
    memcpy(key_latch, pristine.latch, sizeof key_latch);
    memcpy(auto_speed, pristine.speed, sizeof auto_speed);
    joint_limit_on = pristine.limit;
    joint_limit = pristine.limit_degrees;
    // Start-up's own end, seeing a mode of the given size.
    GFX_DRIVER sized{};
    sized.w = screen_w;
    sized.h = screen_h;
    GFX_DRIVER *saved_driver = gfx_driver;
    gfx_driver = &sized;
    init_start_state();
    gfx_driver = saved_driver;
    for (int i = 0; i < KEY_MAX; i++)
        key[i] = 0;
    for (int slot = 0; slot < I_LATCH_SLOTS; slot++)
        i_latch_key_event(slot, 0);
    i_drop_key_presses();
    i_close_requested = 0;
    // A buffer of the right size is kept, so pointers to it stay valid across resets; one of
    // another size is replaced.
    if (back_buffer && (back_buffer->w != screen_w || back_buffer->h != screen_h)) {
        destroy_bitmap(back_buffer);
        back_buffer = nullptr;
    }
    if (!back_buffer)
        back_buffer = create_bitmap(screen_w, screen_h);
    // This is needed for a new buffer too, since create_bitmap leaves the pixels undefined.
    clear_bitmap(back_buffer);
}

void select_bone(int index)
{
    // Index and pointer change together, so that both name the same bone.
    selected_index = index;
    selected_bone = bone_at(index);
}

void select_pivot(int index, int side)
{
    select_bone(index);
    joint_side = side;
}

float pivot_angle()
{
    return selected_bone->joint_angle[joint_side];
}

double wrap_degrees(double degrees)
{
    // The lower bound is excluded and the upper one kept: -180 becomes 180, 180 stays, and 350
    // becomes -10.
    while (degrees <= -180)
        degrees += 360;
    while (degrees > 180)
        degrees -= 360;
    return degrees;
}

int bend_joint_to(int index, int side, double degrees)
{
    select_pivot(index, side);
    // The pivot is selected first because pivot_angle reads the selection. From 170 to -170 the
    // difference of -340 wraps to 20 degrees, which is about 14.2 library units.
    return rotate_bone((float)(wrap_degrees(degrees - pivot_angle()) / DEGREES_PER_UNIT));
}

FakeScreen::FakeScreen(int w, int h)
{
    init_library_for_tests();
    vsync_calls = 0;
    on_vsync = nullptr;
    driver.vsync = fake_vsync;
    driver.w = w;
    driver.h = h;
    driver.name = driver.desc = driver.ascii_name = "test screen";
    bitmap = create_bitmap(w, h);
    clear_bitmap(bitmap);
    // Each object remembers what it replaced, so nested screens must be destroyed in reverse
    // order. gfx_driver then points into this object, which therefore has to stay where it is.
    saved_driver = gfx_driver;
    saved_screen = screen;
    gfx_driver = &driver;
    screen = bitmap;
}

FakeScreen::~FakeScreen()
{
    // The globals are put back before the bitmap is freed, so that screen does not point at freed
    // memory.
    gfx_driver = saved_driver;
    screen = saved_screen;
    on_vsync = nullptr;
    destroy_bitmap(bitmap);
}

HeldKeys::HeldKeys(std::vector<int> held) : codes(std::move(held))
{
    // The loop reads the member, because the parameter has been moved from.
    for (int code : codes)
        key[code] = 1;
}

HeldKeys::~HeldKeys()
{
    // Keys are set to 0 whatever they held before, so where two holders share a code, the first
    // one destroyed releases it.
    for (int code : codes)
        key[code] = 0;
}

std::vector<std::pair<int, int>> pixels_of_colour(BITMAP *bitmap, int colour)
{
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < bitmap->h; y++)
        for (int x = 0; x < bitmap->w; x++)
            if (getpixel(bitmap, x, y) == colour)
                found.emplace_back(x, y);
    return found;
}

int count_colour(BITMAP *bitmap, int colour)
{
    return (int)pixels_of_colour(bitmap, colour).size();
}

std::string bitmap_difference(BITMAP *actual, BITMAP *expected)
{
    if (actual->w != expected->w || actual->h != expected->h)
        return "size " + std::to_string(actual->w) + "x" + std::to_string(actual->h) + " against " +
               std::to_string(expected->w) + "x" + std::to_string(expected->h);
    int differing = 0;
    std::string shown;
    for (int y = 0; y < actual->h; y++)
        for (int x = 0; x < actual->w; x++) {
            int a = getpixel(actual, x, y), e = getpixel(expected, x, y);
            if (a == e)
                continue;
            // Every difference is counted but only the first eight are listed: 20 differing pixels
            // give "20 pixels differ:" and eight entries.
            if (differing++ < 8)
                shown += " (" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(a) + "/" +
                         std::to_string(e);
        }
    if (!differing)
        return "";
    return std::to_string(differing) + " pixels differ:" + shown;
}

bool same_pixels(BITMAP *a, BITMAP *b)
{
    // Width and height come from a alone, and w counts bytes as well as pixels only at 8 bits per
    // pixel.
    for (int y = 0; y < a->h; y++)
        if (memcmp(a->line[y], b->line[y], (size_t)a->w) != 0)
            return false;
    return true;
}

std::string against_full_frame(const std::function<void()> &draw_whole_frame)
{
    BITMAP *kept = create_bitmap(back_buffer->w, back_buffer->h);
    // The frame under test is set aside because the full redraw goes into the same back_buffer.
    blit(back_buffer, kept, 0, 0, 0, 0, kept->w, kept->h);
    clear_bitmap(back_buffer);
    draw_whole_frame();
    // The quick row comparison comes first, and the pixel-by-pixel report is built only on a
    // mismatch. The kept frame counts as actual, the full redraw as expected.
    std::string difference = same_pixels(kept, back_buffer) ? "" : bitmap_difference(kept, back_buffer);
    blit(kept, back_buffer, 0, 0, 0, 0, kept->w, kept->h);
    destroy_bitmap(kept);
    return difference;
}
