// The retrace wait: the library's vsync until the demo's timer ticks, then a
// sleep that only a moved counter ends. A program of its own, since the
// first tick changes the wait for the rest of the process.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/i_video.h"
#include "support/demo_state.h"

namespace {

const int GIVE_UP = 1000;  // counter moves before a waiter that never wakes is given up

void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(WaitRetrace, SleepsUntilATickFindsTheCounterMoved)
{
    FakeScreen fake(8, 8);
    i_wait_retrace();
    EXPECT_EQ(FakeScreen::vsync_calls, 1) << "before the first tick: the library's vsync";

    retrace_count = 10;
    i_note_tick();
    std::atomic<bool> returned{false};
    std::thread waiter([&returned] {
        i_wait_retrace();
        returned = true;
    });
    // Ticks that find the counter where it was leave the waiter asleep.
    for (int i = 0; i < 5; i++) {
        pause_ms(5);
        i_note_tick();
    }
    EXPECT_FALSE(returned);

    // The counter moves and the next tick wakes it. Should the waiter have
    // started only now, it waits for the move after: move again until it
    // returns.
    for (int moves = 0; !returned && moves < GIVE_UP; moves++) {
        retrace_count = retrace_count + 1;
        i_note_tick();
        for (int i = 0; i < 10 && !returned; i++)
            pause_ms(1);
    }
    if (!returned) {
        waiter.detach();
        FAIL() << "a moved counter never ended the wait";
    }
    waiter.join();
    EXPECT_EQ(FakeScreen::vsync_calls, 1) << "once the timer ticks, vsync is no longer called";
    retrace_count = 0;
}

}  // namespace
