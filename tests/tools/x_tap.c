/* x_tap: taps keys with XTest, each held for an exact short time, far
 * shorter than the 14 ms between two of the demo's updates (xdotool's own
 * key holds are neither that short nor that exact).
 *   x_tap HOLD_MS KEYSYM...
 * HOLD_MS (0 or more, fractions allowed) is how long each key stays down;
 * the keys, named as XStringToKeysym knows them (F2, Next, 3, Escape), are
 * tapped one after another, HOLD_MS apart, into the window with the input
 * focus. Both events of a tap of 0 ms reach the server in one flush. Ends
 * once the server has taken every event, and prints how long the server
 * held the longest tap down, in its own milliseconds, as the focus window's
 * key events are stamped (-1 if none reached this client): on a loaded
 * machine the server may take a press and its release far more than
 * HOLD_MS apart, and a test of what one short tap does must know it. */
#include <stdio.h>                /* fprintf, printf */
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

/* A window gone between the query and the selection is no fault of the
 * taps: Xlib's default handler would end the program on it. */
static int ignore_error(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

/* Asks for the key events of window and of every window under it: the
 * event goes to the deepest one under the pointer, and goes no further up
 * once its own client takes it there. */
static void watch_keys(Display *display, Window window)
{
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask);
    Window root, parent, *children;
    unsigned int count;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return;
    for (unsigned int c = 0; c < count; c++)
        watch_keys(display, children[c]);
    if (children)
        XFree(children);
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
    /* The focus window's key events, delivered to this client too: their
     * server times are when the server took each press and release. */
    Window focus;
    int revert;
    XSetErrorHandler(ignore_error);
    XGetInputFocus(display, &focus, &revert);
    if (focus != None && focus != PointerRoot)
        watch_keys(display, focus);
    XSync(display, False);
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
    long longest = -1;
    Time pressed[256] = {0};
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress)
            pressed[event.xkey.keycode & 255] = event.xkey.time;
        else if (event.type == KeyRelease && pressed[event.xkey.keycode & 255]) {
            long held = (long)(event.xkey.time - pressed[event.xkey.keycode & 255]);
            if (held > longest)
                longest = held;
        }
    }
    printf("%ld\n", longest);
    XCloseDisplay(display);
    return 0;
}
