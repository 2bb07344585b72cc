// The press latch: which update takes which press, from one key's events
// in order, and the count kept whole while another thread sends the events.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/i_latch.h"
#include "support/demo_state.h"

namespace {

const int SLOT = 60;  // any key; its neighbours must stay untouched

struct Script {
    const char *name;
    // P a press, R a release, D the presses dropped; 1 an update that must
    // take a press of the key, 0 one that must not.
    const char *steps;
};

class LatchScript : public testing::TestWithParam<Script> {};

TEST_P(LatchScript, UpdatesTakeThePressesInOrder)
{
    reset_demo_state();
    const std::string steps = GetParam().steps;
    for (size_t i = 0; i < steps.size(); i++) {
        char step = steps[i];
        if (step == 'P' || step == 'R') {
            i_latch_key_event(SLOT, step == 'P');
        } else if (step == 'D') {
            i_drop_key_presses();
        } else {
            i_take_key_presses();
            EXPECT_EQ(i_press_taken(SLOT), step == '1') << "update at step " << i << " of " << steps;
            EXPECT_EQ(i_press_taken(SLOT - 1) + i_press_taken(SLOT + 1), 0) << "a neighbour took a press";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, LatchScript,
    testing::Values(Script{"tap_between_two_updates", "PR10"}, Script{"press_held_over_updates", "P1000R00"},
                    Script{"repeats_of_a_held_key", "P1P0PP0R0"}, Script{"release_alone", "R0R0"},
                    Script{"two_taps_between_two_updates", "PRPR110"}, Script{"tap_after_a_seen_press", "P1RPR10"},
                    Script{"tap_then_a_press_held", "PRP110R0"}, Script{"dropped_before_the_loop", "PRPRD00"},
                    Script{"held_across_the_drop", "PD0RP10"}),
    [](const testing::TestParamInfo<Script> &info) { return std::string(info.param.name); });

TEST(Latch, SlotsOutOfRangeAreIgnored)
{
    reset_demo_state();
    for (int slot : {-1, (int)I_LATCH_SLOTS, 1 << 20}) {
        i_latch_key_event(slot, 1);
        i_take_key_presses();
        EXPECT_EQ(i_press_taken(slot), 0) << "slot " << slot;
    }
    for (int slot = 0; slot < I_LATCH_SLOTS; slot++)
        EXPECT_EQ(i_press_taken(slot), 0) << "slot " << slot;
}

// Taps sent from another thread, as the library's input thread sends them,
// while this one takes presses as the updates do: each tap is taken exactly
// once, however the two interleave.
TEST(Latch, EveryTapFromAnotherThreadIsTakenOnce)
{
    reset_demo_state();
    const int TAPS = 20000;
    std::atomic<bool> sent{false};
    std::thread input([&sent] {
        for (int i = 0; i < TAPS; i++) {
            i_latch_key_event(SLOT, 1);
            i_latch_key_event(SLOT, 1);  // a repeat
            i_latch_key_event(SLOT, 0);
        }
        sent = true;
    });
    int taken = 0;
    while (!sent) {
        i_take_key_presses();
        taken += i_press_taken(SLOT);
    }
    input.join();
    // The presses still waiting are taken one per update.
    for (int update = 0; update <= TAPS; update++) {
        i_take_key_presses();
        if (!i_press_taken(SLOT))
            break;
        taken++;
    }
    EXPECT_EQ(taken, TAPS);
}

}  // namespace
