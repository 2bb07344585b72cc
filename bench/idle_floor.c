/* idle_floor: the least a program can cost that only waits for the 70 Hz
 * timer, as the floor for an idle demo: the demo with nothing new to show
 * only wakes at each tick, takes the keys and sleeps again.
 *
 *   idle_floor [SECONDS]
 *
 * Sleeps to each tick on a fixed CLOCK_MONOTONIC schedule and does nothing
 * else: no display, no library. Ends after SECONDS (default: never) or on
 * SIGTERM and prints "wakeups <n> seconds <s>".
 */
#include <signal.h> /* SIGTERM ends it */
#include <stdio.h>  /* the count printed */
#include <stdlib.h> /* atof */
#include <time.h>   /* clock_nanosleep, the fixed schedule */

#include "platform/i_system.h" /* I_TICKS_PER_SECOND: the floor keeps the demo's pace */

enum { WAKEUPS_PER_SECOND = I_TICKS_PER_SECOND };

static volatile sig_atomic_t stop_asked;

/* SIGTERM: the loop ends after the sleep under way. */
static void on_term(int signal_number)
{
    (void)signal_number;
    stop_asked = 1;
}

/* CLOCK_MONOTONIC seconds since start. */
static double seconds_since(const struct timespec *start)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - start->tv_sec) + (t.tv_nsec - start->tv_nsec) * 1e-9;
}

/* Sleeps from tick to tick until told to stop. */
int main(int argc, char **argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 0;
    struct timespec start, next;
    clock_gettime(CLOCK_MONOTONIC, &start);
    next = start;
    long wakeups = 0;
    signal(SIGTERM, on_term);
    while (!stop_asked && (seconds <= 0 || seconds_since(&start) < seconds)) {
        next.tv_nsec += 1000000000L / WAKEUPS_PER_SECOND;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
        wakeups++;
    }
    printf("wakeups %ld seconds %.3f\n", wakeups, seconds_since(&start));
    return 0;
}
