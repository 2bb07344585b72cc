/* hold_probe: an LD_PRELOAD library that holds keys down in the demo for a
 * counted number of turns of a joint, so that a pose is reached by the
 * number of updates that made it rather than by how long a key was held.
 *
 * Commands, one a line, appended by the driver to the file named by
 * HOLD_PROBE_IN and read at the start of each pass of the main loop (where
 * the demo's main thread asks XPending, as it takes the keys before the
 * pass's updates; the library itself never calls it):
 *   hold <turns> <key>...   holds the keys (Allegro key codes, e.g. KEY_PGUP
 *                           and KEY_LCONTROL) from this pass on, and lets
 *                           them go inside the update that makes the last
 *                           of the turns, so the next update sees them up
 * Reported, one a line, to the file named by HOLD_PROBE_OUT:
 *   held <turns>            the keys are up again after exactly that many
 *                           turns
 *
 * A turn is counted where the demo's turn_joint builds its pivot matrix: it
 * calls get_translation_matrix_f twice per turn, and nothing else in the
 * demo calls it. Keys held here never see an X event, so the server's key
 * repeat cannot press them again. Every call goes on to the library's own
 * function; nothing goes to standard output or error.
 */

/* ---------------------------------------------------------------------------
 * Includes
 * ------------------------------------------------------------------------- */

#define _GNU_SOURCE      /* RTLD_NEXT */
#include <allegro.h>     /* key, get_translation_matrix_f */
#include <X11/Xlib.h>    /* Display, XPending */
#include <dlfcn.h>       /* dlsym, to reach the functions wrapped here */
#include <fcntl.h>       /* open */
#include <stdio.h>       /* snprintf, sscanf */
#include <stdlib.h>      /* getenv, abort, strtol */
#include <string.h>      /* memchr, memmove */
#include <sys/syscall.h> /* SYS_gettid, to tell the main thread */
#include <unistd.h>      /* read, write */

/* ---------------------------------------------------------------------------
 * Constants
 * ------------------------------------------------------------------------- */

enum {
    MAX_HELD = 4,       /* keys one command holds at most */
    CALLS_PER_TURN = 2, /* turn_joint's get_translation_matrix_f calls */
    LINE_MAX_LENGTH = 128,
};

/* ---------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------- */

typedef int (*pending_fn)(Display *);
typedef void (*translation_fn)(MATRIX_f *, float, float, float);

/* The hold under way: its keys, the turns it wants and the calls seen. */
typedef struct {
    int keys[MAX_HELD];
    int key_count;
    int turns;
    int calls;
} Hold;

/* ---------------------------------------------------------------------------
 * Globals
 * ------------------------------------------------------------------------- */

static int in_fd = -2; /* -2: not opened yet; -1: none */
static int out_fd = -1;
static char pending[LINE_MAX_LENGTH]; /* a command read in part */
static int pending_length;
static Hold hold; /* turns 0: nothing held */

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

/* Opens both files on first use. */
static void open_files(void)
{
    const char *in = getenv("HOLD_PROBE_IN");
    const char *out = getenv("HOLD_PROBE_OUT");
    in_fd = in ? open(in, O_RDONLY | O_CLOEXEC) : -1;
    out_fd = out ? open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
}

/* Starts the hold one command line asks for; other lines are ignored. */
static void start_hold(const char *line)
{
    Hold next = {{0}, 0, 0, 0};
    int used = 0;
    if (sscanf(line, "hold %d%n", &next.turns, &used) != 1 || next.turns <= 0)
        return;
    const char *p = line + used;
    char *end;
    for (long code = strtol(p, &end, 10); end != p && next.key_count < MAX_HELD; code = strtol(p, &end, 10)) {
        if (code > 0 && code < KEY_MAX)
            next.keys[next.key_count++] = (int)code;
        p = end;
    }
    if (next.key_count == 0)
        return;
    hold = next;
    for (int i = 0; i < hold.key_count; i++)
        key[hold.keys[i]] = 1;
}

/* Reads what the driver has appended since, and acts on a whole line. */
static void read_command(void)
{
    if (in_fd < 0 || hold.turns > 0)
        return;
    if (pending_length < LINE_MAX_LENGTH - 1) {
        ssize_t got = read(in_fd, pending + pending_length, (size_t)(LINE_MAX_LENGTH - 1 - pending_length));
        if (got > 0)
            pending_length += (int)got;
    }
    char *newline = memchr(pending, '\n', (size_t)pending_length);
    if (!newline) {
        if (pending_length == LINE_MAX_LENGTH - 1)
            pending_length = 0; /* a line too long for any command */
        return;
    }
    *newline = '\0';
    start_hold(pending);
    int rest = pending_length - (int)(newline + 1 - pending);
    memmove(pending, newline + 1, (size_t)rest);
    pending_length = rest;
}

/* Lets the keys go and says so. */
static void end_hold(void)
{
    for (int i = 0; i < hold.key_count; i++)
        key[hold.keys[i]] = 0;
    char line[32];
    int length = snprintf(line, sizeof line, "held %d\n", hold.turns);
    if (out_fd >= 0 && write(out_fd, line, (size_t)length) < 0)
        out_fd = -1;
    hold.turns = 0;
}

/* XPending on the main thread starts a pass of the main loop: the moment
 * to take a command. */
int XPending(Display *display)
{
    static pending_fn real_pending;
    if (!real_pending)
        real_pending = (pending_fn)real("XPending");
    if (in_fd == -2)
        open_files();
    if (syscall(SYS_gettid) == getpid())
        read_command();
    return real_pending(display);
}

/* Counts the turns of the hold under way; the last one lets its keys go. */
void get_translation_matrix_f(MATRIX_f *m, float x, float y, float z)
{
    static translation_fn real_translation;
    if (!real_translation)
        real_translation = (translation_fn)real("get_translation_matrix_f");
    real_translation(m, x, y, z);
    if (hold.turns > 0 && ++hold.calls == hold.turns * CALLS_PER_TURN)
        end_hold();
}
