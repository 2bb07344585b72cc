/* seed_probe: an LD_PRELOAD library that records where the demo's random
 * seed comes from, without changing what the demo does.
 *
 *   gfx_mode_select  runs the real dialog, then records retrace_count as it
 *                    closes:                       D <result> <retrace_count>
 *   srandom          records its seed and retrace_count at the call, then
 *                    seeds as asked:               S <seed> <retrace_count>
 *
 * One line per call, appended at once to the file named by SEED_PROBE_OUT;
 * without it nothing is recorded. Nothing goes to standard output or error.
 */

/* ---------------------------------------------------------------------------
 * Includes
 * ------------------------------------------------------------------------- */

#define _GNU_SOURCE  /* RTLD_NEXT */
#include <allegro.h> /* retrace_count, gfx_mode_select */
#include <dlfcn.h>   /* dlsym, to reach the functions wrapped here */
#include <fcntl.h>   /* open */
#include <stdio.h>   /* snprintf */
#include <stdlib.h>  /* getenv, abort */
#include <unistd.h>  /* write */

/* ---------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------- */

typedef int (*mode_select_fn)(int *, int *, int *);
typedef void (*srandom_fn)(unsigned int);

/* ---------------------------------------------------------------------------
 * Functions
 * ------------------------------------------------------------------------- */

/* The next definition of a function this library stands in front of. */
static void *real(const char *name)
{
    void *fn = dlsym(RTLD_NEXT, name);
    if (!fn)
        abort(); /* no message: the demo's own output must stay its own */
    return fn;
}

/* Appends one line to the record, opened on first use. */
static void record(const char *line, int length)
{
    static int out_fd = -2;
    if (out_fd == -2) {
        const char *path = getenv("SEED_PROBE_OUT");
        out_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    if (out_fd >= 0 && length > 0 && write(out_fd, line, (size_t)length) < 0)
        out_fd = -1;
}

/* The library's mode dialog, with the counter at the moment it closes. */
int gfx_mode_select(int *card, int *w, int *h)
{
    static mode_select_fn real_select;
    if (!real_select)
        real_select = (mode_select_fn)real("gfx_mode_select");
    int chosen = real_select(card, w, h);
    char line[64];
    record(line, snprintf(line, sizeof line, "D %d %d\n", chosen, retrace_count));
    return chosen;
}

/* The C library's srandom, with its seed and the counter at the call. */
void srandom(unsigned int seed)
{
    static srandom_fn real_srandom;
    int now = retrace_count;
    if (!real_srandom)
        real_srandom = (srandom_fn)real("srandom");
    char line[64];
    record(line, snprintf(line, sizeof line, "S %u %d\n", seed, now));
    real_srandom(seed);
}
