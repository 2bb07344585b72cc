/* x_tap: taps keys with XTest, each held for an exact short time, far
 * shorter than the 14 ms between two of the demo's updates (xdotool's own
 * key holds are neither that short nor that exact).
 *   x_tap HOLD_MS KEYSYM...
 * HOLD_MS (0 or more, fractions allowed) is how long each key stays down;
 * the keys, named as XStringToKeysym knows them (F2, Next, 3, Escape), are
 * tapped one after another, HOLD_MS apart, into the window with the input
 * focus. Both events of a tap of 0 ms reach the server in one flush. Ends
 * once the server has taken every event. */
#include <stdio.h>                /* fprintf */
#include <stdlib.h>               /* strtod */
#include <time.h>                 /* nanosleep */
#include <X11/Xlib.h>             /* the client calls */
#include <X11/extensions/XTest.h> /* XTestFakeKeyEvent */

/* Sleeps this many milliseconds; none for 0. */
static void pause_ms(double ms)
{
    if (ms <= 0)
        return;
    struct timespec t;
    t.tv_sec = (time_t)(ms / 1000);
    t.tv_nsec = (long)((ms - 1000.0 * (double)t.tv_sec) * 1e6);
    nanosleep(&t, NULL);
}

/* The taps, then a sync. */
int main(int argc, char **argv)
{
    char *end;
    double hold = argc >= 3 ? strtod(argv[1], &end) : -1;
    if (argc < 3 || *end != '\0' || hold < 0) {
        fprintf(stderr, "usage: %s HOLD_MS KEYSYM...\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "x_tap: cannot open display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "x_tap: the X server has no XTest\n");
        return 1;
    }
    for (int k = 2; k < argc; k++) {
        KeySym keysym = XStringToKeysym(argv[k]);
        KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (code == 0) {
            fprintf(stderr, "x_tap: no key for %s\n", argv[k]);
            return 2;
        }
        if (k > 2)
            pause_ms(hold);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        if (hold > 0)
            XFlush(display);
        pause_ms(hold);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
