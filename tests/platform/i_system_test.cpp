// The scancode layer: which library keys make a set-1 scancode read held.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/i_system.h"
#include "support/demo_state.h"

namespace {

// Every scancode the demo and the live viewer read and the library keys that stand for it, in
// the test's own hex: the independent check of the platform's names.
struct Binding {
    int scancode;
    std::set<int> codes;
};

const Binding BINDINGS[] = {
    {0x01, {KEY_ESC}},
    {0x02, {KEY_1}},
    {0x03, {KEY_2}},
    {0x04, {KEY_3}},
    {0x05, {KEY_4}},
    {0x06, {KEY_5}},
    {0x07, {KEY_6}},
    {0x08, {KEY_7}},
    {0x09, {KEY_8}},
    {0x0A, {KEY_9}},
    {0x0F, {KEY_TAB}},
    {0x11, {KEY_W}},
    {0x13, {KEY_R}},
    {0x17, {KEY_I}},
    {0x19, {KEY_P}},
    {0x1D, {KEY_LCONTROL, KEY_RCONTROL}},
    {0x20, {KEY_D}},
    {0x23, {KEY_H}},
    {0x26, {KEY_L}},
    {0x2A, {KEY_LSHIFT}},
    {0x32, {KEY_M}},
    {0x36, {KEY_RSHIFT}},
    {0x3B, {KEY_F1}},
    {0x3C, {KEY_F2}},
    {0x3D, {KEY_F3}},
    {0x3E, {KEY_F4}},
    {0x48, {KEY_UP, KEY_8_PAD}},
    {0x49, {KEY_PGUP, KEY_9_PAD}},
    {0x4A, {KEY_MINUS_PAD}},
    {0x4B, {KEY_LEFT, KEY_4_PAD}},
    {0x4D, {KEY_RIGHT, KEY_6_PAD}},
    {0x4E, {KEY_PLUS_PAD}},
    {0x50, {KEY_DOWN, KEY_2_PAD}},
    {0x51, {KEY_PGDN, KEY_3_PAD}},
};

const int ESC = BINDINGS[0].scancode;

const Binding *binding_of(int scancode)
{
    for (const Binding &binding : BINDINGS)
        if (binding.scancode == scancode)
            return &binding;
    return nullptr;
}

std::string hex(int value)
{
    char text[16];
    snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// One library key at a time, every scancode read: a scancode is held exactly
// when the key is one of its codes. This also catches a layer that indexes
// key[] by the scancode itself (KEY_A is 1, the code of ESC's scancode).
TEST(KeyDown, EachLibraryKeyMakesOnlyItsScancodesRead)
{
    reset_demo_state();
    for (int code = 1; code < KEY_MAX; code++) {
        HeldKeys held{{code}};
        for (int scancode = 0; scancode < I_SCANCODE_COUNT; scancode++) {
            const Binding *binding = binding_of(scancode);
            bool expected = binding && binding->codes.count(code);
            EXPECT_EQ(i_key_down(scancode) != 0, expected)
                << "library key " << code << ", scancode " << hex(scancode);
        }
    }
}

TEST(KeyDown, TwinsTogetherAndOneTwinReleased)
{
    reset_demo_state();
    for (const Binding &binding : BINDINGS) {
        if (binding.codes.size() < 2)
            continue;
        SCOPED_TRACE("scancode " + hex(binding.scancode));
        int first = *binding.codes.begin(), second = *binding.codes.rbegin();
        HeldKeys both{{first, second}};
        EXPECT_TRUE(i_key_down(binding.scancode));
        key[first] = 0;
        EXPECT_TRUE(i_key_down(binding.scancode)) << "the other twin still holds it";
        key[second] = 0;
        EXPECT_FALSE(i_key_down(binding.scancode));
    }
}

TEST(KeyDown, OutOfRangeScancodesReadReleasedWithEveryKeyHeld)
{
    reset_demo_state();
    std::vector<int> all;
    for (int code = 1; code < KEY_MAX; code++)
        all.push_back(code);
    HeldKeys held{all};
    i_close_requested = 1;
    for (int scancode : {-1, (int)I_SCANCODE_COUNT, 1000, -1000})
        EXPECT_FALSE(i_key_down(scancode)) << scancode;
    // The same keys do make the table's scancodes read held.
    for (const Binding &binding : BINDINGS)
        EXPECT_TRUE(i_key_down(binding.scancode)) << hex(binding.scancode);
}

TEST(KeyDown, CloseButtonReadsAsEscOnly)
{
    reset_demo_state();
    for (int scancode = 0; scancode < I_SCANCODE_COUNT; scancode++)
        EXPECT_FALSE(i_key_down(scancode)) << "nothing held, " << hex(scancode);
    i_close_requested = 1;
    EXPECT_TRUE(i_key_down(ESC));
    for (int scancode = 0; scancode < I_SCANCODE_COUNT; scancode++)
        if (scancode != ESC)
            EXPECT_FALSE(i_key_down(scancode)) << hex(scancode);
    {
        // Held and released again: the close request still holds it.
        HeldKeys esc{{KEY_ESC}};
        EXPECT_TRUE(i_key_down(ESC));
    }
    EXPECT_TRUE(i_key_down(ESC));
}

}  // namespace
