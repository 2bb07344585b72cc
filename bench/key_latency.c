/* key_latency: time from a key press to the first frame on screen that
 * shows its effect.
 *
 *   key_latency WINDOW KEYSYM X Y W H PRESSES
 *
 * WINDOW is an X window id (decimal or 0x hex), KEYSYM a key name as
 * XStringToKeysym knows it (e.g. F1), and X Y W H a box of the window that
 * the key changes at every press (F1 flips the digit of the demo's third
 * status line). For each press: reads the box, presses the key with XTest,
 * then reads the box over and over until it differs, holds the key a little
 * longer, releases it and rests 150 to 250 ms (random, so that the presses
 * fall at every point of the demo's 70 Hz tick). Prints one line per press,
 * "latency <seconds>", or "timeout" when the box has not changed after 2 s.
 */
#include <X11/Xlib.h>             /* XGetImage, the window's pixels */
#include <X11/Xutil.h>            /* XGetPixel, XDestroyImage */
#include <X11/extensions/XTest.h> /* XTestFakeKeyEvent */
#include <stdio.h>                /* one line per press */
#include <stdlib.h>               /* strtoul, atoi, malloc, rand */
#include <string.h>               /* memcmp of two readings */
#include <time.h>                 /* clock_gettime, nanosleep */

#define POLL_GAP 0.0002 /* seconds between two reads of the box */
#define GIVE_UP 2.0     /* seconds after which a press counts as lost */
#define HOLD_AFTER 0.05 /* seconds the key stays down once seen */

/* CLOCK_MONOTONIC seconds. */
static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

/* Sleeps this many seconds. */
static void pause_for(double seconds)
{
    struct timespec t;
    t.tv_sec = (time_t)seconds;
    t.tv_nsec = (long)((seconds - (double)t.tv_sec) * 1e9);
    nanosleep(&t, NULL);
}

/* The box's pixels, into a buffer of w * h words. */
static void read_box(Display *display, Window window, int x, int y, int w, int h, unsigned long *pixels)
{
    XImage *image = XGetImage(display, window, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "key_latency: the window cannot be read\n");
        exit(1);
    }
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            pixels[j * w + i] = XGetPixel(image, i, j);
    XDestroyImage(image);
}

/* The presses, one after another, each timed until the box changes. */
int main(int argc, char **argv)
{
    if (argc != 8) {
        fprintf(stderr, "usage: %s WINDOW KEYSYM X Y W H PRESSES\n", argv[0]);
        return 2;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    KeySym keysym = XStringToKeysym(argv[2]);
    int x = atoi(argv[3]), y = atoi(argv[4]), w = atoi(argv[5]), h = atoi(argv[6]);
    int presses = atoi(argv[7]);
    if (keysym == NoSymbol || w <= 0 || h <= 0 || presses <= 0) {
        fprintf(stderr, "key_latency: bad arguments\n");
        return 2;
    }

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "key_latency: no X display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "key_latency: the X server has no XTest\n");
        return 1;
    }
    KeyCode code = XKeysymToKeycode(display, keysym);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    unsigned long *before = malloc(sizeof *before * (size_t)(w * h));
    unsigned long *after = malloc(sizeof *after * (size_t)(w * h));
    srand(1);
    for (int press = 0; press < presses; press++) {
        read_box(display, window, x, y, w, h, before);
        double start = now();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XFlush(display);
        double seen = -1;
        do {
            read_box(display, window, x, y, w, h, after);
            if (memcmp(before, after, sizeof *before * (size_t)(w * h)) != 0) {
                seen = now();
                break;
            }
            pause_for(POLL_GAP);
        } while (now() - start < GIVE_UP);
        pause_for(HOLD_AFTER);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        if (seen < 0)
            printf("timeout\n");
        else
            printf("latency %.6f\n", seen - start);
        fflush(stdout);
        pause_for(0.15 + 0.1 * rand() / (double)RAND_MAX);
    }
    free(before);
    free(after);
    XCloseDisplay(display);
    return 0;
}
