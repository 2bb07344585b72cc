/* frame_probe: an LD_PRELOAD library that watches a running Allegro program
 * without changing what it does.
 *
 *   XPending    called on the main thread, starts a pass of the main loop:
 *               the demo and the viewer ask it once a pass, as they take
 *               the keys after the wait (platform/i_video); the library
 *               itself never calls it. The pass before is recorded then:
 *               its start time, the retrace_count at its start, its update
 *               count and what it sent to the screen
 *   clear_bitmap
 *               in a program that never calls XPending (the bare loop),
 *               clearing a memory bitmap of the screen's size starts a pass
 *               instead: the bare loop clears its frame first
 *   blit        copies to `screen` during a pass are what it sent: their
 *               number and pixels (a pass that changed nothing sends none)
 *   textout_ex  text drawn off-screen where the demo's status line draws
 *               its update count (draw/status.h) is the pass's update count;
 *               a pass that draws nothing, as the demo's passes with
 *               nothing new, leaves the count drawn last on the screen, and
 *               the demo draws nothing only when that count is the pass's
 *               own: it is the pass's count too
 *   vsync       counted
 *   gfx_mode_select
 *               runs the real dialog; when FRAME_PROBE_MODE=WxH is set, its
 *               answer's width and height are replaced, so a program can be
 *               put in a mode the dialog does not offer
 *
 * Every call goes on to the library's own function (dlsym RTLD_NEXT).
 *
 * Output, to the file named by FRAME_PROBE_OUT (appended about four times a
 * second and at exit, one record per line):
 *   P <pid>                          the library is loaded
 *   M <w>x<h> <was w>x<was h>        the dialog's answer was replaced
 *   F <t> <updates> <retrace> <rects> <pixels>
 *                                    one pass: CLOCK_MONOTONIC seconds and
 *                                    retrace_count at its start, the update
 *                                    count drawn (-1: none seen), the blits
 *                                    to the screen and their pixels
 *   C <passes> <blits> <textouts> <vsyncs>
 *                                    calls seen so far
 */
#define _GNU_SOURCE
#include <allegro.h>     /* the functions watched, screen, retrace_count */
#include <X11/Xlib.h>    /* Display, XPending */
#include <dlfcn.h>       /* dlsym(RTLD_NEXT), to reach the library's own functions */
#include <fcntl.h>       /* open */
#include <stdio.h>       /* snprintf, sscanf */
#include <stdlib.h>      /* getenv, strtol, abort */
#include <sys/syscall.h> /* SYS_gettid, to tell the main thread */
#include <time.h>        /* clock_gettime */
#include <unistd.h>      /* write, getpid */

#include "draw/status.h" /* STATUS_COUNT_X, STATUS_COUNT_Y */

enum {
    MAX_PENDING = 4096, /* frames held between two writes: ~58 s at 70 fps */
};

#define FLUSH_EVERY 0.25 /* seconds between writes */

typedef struct {
    double t;
    int updates;
    int retrace;
    int rects;
    long pixels;
} Frame;

typedef void (*blit_fn)(BITMAP *, BITMAP *, int, int, int, int, int, int);
typedef void (*textout_fn)(BITMAP *, const FONT *, const char *, int, int, int, int);
typedef void (*vsync_fn)(void);
typedef void (*clear_fn)(BITMAP *);
typedef int (*mode_select_fn)(int *, int *, int *);
typedef int (*pending_fn)(Display *);

static int out_fd = -1;
static Frame pending[MAX_PENDING];
static int pending_count;
static double last_flush;
static int in_pass;            /* nonzero once the first pass has started */
static Frame current;          /* the pass under way */
static int shown_updates = -1; /* the update count drawn last */
static int passes_by_pending;  /* nonzero once the main thread has called XPending */
static unsigned long pass_count, blit_calls, textout_calls, vsync_calls;

/* CLOCK_MONOTONIC seconds. */
static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/* The library's own function of this name; the program stops without it. */
static void *real(const char *name)
{
    void *fn = dlsym(RTLD_NEXT, name);
    if (!fn) {
        fprintf(stderr, "frame_probe: %s not found\n", name);
        abort();
    }
    return fn;
}

/* Appends to the output file; a failed write stops all later ones. */
static void put(const char *text, int length)
{
    if (out_fd >= 0 && length > 0 && write(out_fd, text, (size_t)length) < 0)
        out_fd = -1;
}

/* Writes the passes held so far and the call counts. */
static void flush_frames(void)
{
    char line[128];
    for (int i = 0; i < pending_count; i++) {
        const Frame *f = &pending[i];
        put(line, snprintf(line, sizeof line, "F %.6f %d %d %d %ld\n", f->t, f->updates, f->retrace, f->rects,
                           f->pixels));
    }
    pending_count = 0;
    put(line,
        snprintf(line, sizeof line, "C %lu %lu %lu %lu\n", pass_count, blit_calls, textout_calls, vsync_calls));
}

/* Opens the output file as the program loads. */
__attribute__((constructor)) static void probe_start(void)
{
    const char *path = getenv("FRAME_PROBE_OUT");
    if (!path)
        return;
    out_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    char line[64];
    put(line, snprintf(line, sizeof line, "P %d\n", (int)getpid()));
    last_flush = now();
}

/* Writes what is left as the program ends. */
__attribute__((destructor)) static void probe_end(void)
{
    flush_frames();
}

/* Ends the pass under way, if any, and starts the next. */
static void start_pass(void)
{
    double t = now();
    if (in_pass && pending_count < MAX_PENDING)
        pending[pending_count++] = current;
    in_pass = 1;
    pass_count++;
    current.t = t;
    current.updates = shown_updates;
    current.retrace = retrace_count;
    current.rects = 0;
    current.pixels = 0;
    if (t - last_flush >= FLUSH_EVERY || pending_count == MAX_PENDING) {
        flush_frames();
        last_flush = t;
    }
}

/* On the main thread, a pass starts here. */
int XPending(Display *display)
{
    static pending_fn real_pending;
    if (!real_pending)
        real_pending = (pending_fn)real("XPending");
    if (syscall(SYS_gettid) == getpid()) {
        passes_by_pending = 1;
        start_pass();
    }
    return real_pending(display);
}

/* A clear of the frame starts a pass, where XPending does not. */
void clear_bitmap(BITMAP *bitmap)
{
    static clear_fn real_clear;
    if (!real_clear)
        real_clear = (clear_fn)real("clear_bitmap");
    /* The mode dialog and the help screen clear the screen itself. */
    if (!passes_by_pending && screen && bitmap != screen && is_memory_bitmap(bitmap) && bitmap->w == screen->w &&
        bitmap->h == screen->h)
        start_pass();
    real_clear(bitmap);
}

/* A blit to the screen adds to what the pass sent. */
void blit(BITMAP *source, BITMAP *dest, int source_x, int source_y, int dest_x, int dest_y, int width, int height)
{
    static blit_fn real_blit;
    if (!real_blit)
        real_blit = (blit_fn)real("blit");
    real_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
    blit_calls++;
    if (in_pass && dest == screen && source != screen) {
        current.rects++;
        current.pixels += (long)width * height;
    }
}

/* The update count, read where the status line draws it. */
void textout_ex(BITMAP *bmp, const FONT *f, const char *str, int x, int y, int color, int bg)
{
    static textout_fn real_textout;
    if (!real_textout)
        real_textout = (textout_fn)real("textout_ex");
    real_textout(bmp, f, str, x, y, color, bg);
    textout_calls++;
    if (x == STATUS_COUNT_X && y == STATUS_COUNT_Y && bmp != screen) {
        char *end;
        long value = strtol(str, &end, 10);
        if (end != str)
            current.updates = shown_updates = (int)value;
    }
}

/* Counted. */
void vsync(void)
{
    static vsync_fn real_vsync;
    if (!real_vsync)
        real_vsync = (vsync_fn)real("vsync");
    real_vsync();
    vsync_calls++;
}

/* The dialog's answer, replaced when FRAME_PROBE_MODE asks. */
int gfx_mode_select(int *card, int *w, int *h)
{
    static mode_select_fn real_select;
    if (!real_select)
        real_select = (mode_select_fn)real("gfx_mode_select");
    int chosen = real_select(card, w, h);
    const char *mode = getenv("FRAME_PROBE_MODE");
    int new_w, new_h;
    if (chosen && mode && sscanf(mode, "%dx%d", &new_w, &new_h) == 2) {
        char line[64];
        put(line, snprintf(line, sizeof line, "M %dx%d %dx%d\n", new_w, new_h, *w, *h));
        *w = new_w;
        *h = new_h;
    }
    return chosen;
}
