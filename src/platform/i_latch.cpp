// i_latch: presses counted as they come, taken one per update.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_latch.h"

#include <atomic>  // the count, written by the events' thread and read by the updates'

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One key's presses. counted and down belong to the events, taken and
// taken_now to the updates; only counted is read by both, so the two
// threads need nothing else in common. The counts wrap around as they
// like: only their difference is read.
struct KeyPresses {
    std::atomic<unsigned> counted;  // presses so far
    int down;                       // the key is down, as its last event said
    unsigned taken;                 // presses taken by the updates so far
    int taken_now;                  // the last i_take_key_presses took one
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static KeyPresses key_presses[I_LATCH_SLOTS];

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Counts a key's press from up; repeats and releases only move its state.
void i_latch_key_event(int slot, int down)
{
    if (slot < 0 || slot >= I_LATCH_SLOTS)
        return;
    KeyPresses *presses = &key_presses[slot];
    if (down && !presses->down)
        presses->counted.fetch_add(1);
    presses->down = down != 0;
}

// One waiting press of every key, for this update.
void i_take_key_presses(void)
{
    for (int slot = 0; slot < I_LATCH_SLOTS; slot++) {
        KeyPresses *presses = &key_presses[slot];
        presses->taken_now = presses->counted.load() != presses->taken;
        presses->taken += (unsigned)presses->taken_now;
    }
}

// What this update took.
int i_press_taken(int slot)
{
    return slot >= 0 && slot < I_LATCH_SLOTS && key_presses[slot].taken_now;
}

// Every waiting press taken by no one.
void i_drop_key_presses(void)
{
    for (int slot = 0; slot < I_LATCH_SLOTS; slot++) {
        key_presses[slot].taken = key_presses[slot].counted.load();
        key_presses[slot].taken_now = 0;
    }
}
