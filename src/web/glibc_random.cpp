// glibc_random: random() and srandom() as the GNU C library has them, for
// the WebAssembly build only, in place of emscripten's C library's, whose
// generator differs. The automatic control draws its nudges from random(),
// so with these a seed gives the same motion on the page as in the native
// programs, step for step.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <stdint.h>    // int32_t, uint32_t
#include <stdlib.h>    // random, srandom (their declarations)

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The C library's default state: an additive feedback generator of degree
// 31 and separation 3, seeded by the minimal standard generator and run ten
// times round before its first result.
enum {
    DEGREE = 31,
    SEPARATION = 3,
    WARM_UP = 10 * DEGREE,
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static int32_t state[DEGREE];
static int front = SEPARATION;  // where the next sum is stored
static int rear = 0;            // the term added to it
static int seeded = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Seeds the state as the C library does; a seed of 0 counts as 1.
extern "C" void srandom(unsigned int seed)
{
    if (seed == 0)
        seed = 1;
    int32_t word = (int32_t)seed;
    state[0] = word;
    for (int i = 1; i < DEGREE; i++) {
        // 16807 * word mod (2^31 - 1), without overflowing 31 bits.
        int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        state[i] = word;
    }
    front = SEPARATION;
    rear = 0;
    seeded = 1;
    for (int i = 0; i < WARM_UP; i++)
        random();
}

// The next number, 0 to 2^31 - 1; unseeded, as after srandom(1).
extern "C" long random(void)
{
    if (!seeded)
        srandom(1);
    uint32_t sum = (uint32_t)state[front] + (uint32_t)state[rear];
    state[front] = (int32_t)sum;
    front = (front + 1) % DEGREE;
    rear = (rear + 1) % DEGREE;
    return (long)(sum >> 1);
}
