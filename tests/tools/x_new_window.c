/* x_new_window: waits for the next top-level window on the display to be
 * created, or given a title, or mapped, and prints its id; given a delay,
 * destroys it that many microseconds later, as another client may at any
 * moment of a program's start.
 *   x_new_window created|mapped [DESTROY_AFTER_US]
 *   x_new_window titled TITLE [DESTROY_AFTER_US]
 * Prints "ready" once it watches the display, so that the program it waits
 * for may be started after that, then the window's id (after destroying
 * it, if asked to). */
#include <stdio.h>    /* printf, fprintf, fflush */
#include <stdlib.h>   /* strtol */
#include <string.h>   /* strcmp */
#include <time.h>     /* nanosleep */
#include <X11/Xlib.h> /* the client calls */

/* Ignores the errors about a window already gone: the race may be lost. */
static int ignore_error(Display *display, XErrorEvent *error)
{
    (void)display;
    (void)error;
    return 0;
}

/* Whether the window's title is the one waited for. */
static int has_title(Display *display, Window window, const char *title)
{
    char *name = NULL;
    int same = XFetchName(display, window, &name) && name && strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return same;
}

/* Watches the root window's children until the moment comes for the first
 * new one. */
int main(int argc, char **argv)
{
    const char *moment = argc >= 2 ? argv[1] : "";
    int titled = strcmp(moment, "titled") == 0, mapped = strcmp(moment, "mapped") == 0;
    int first_option = titled ? 3 : 2;
    if ((!titled && !mapped && strcmp(moment, "created") != 0) || argc < first_option || argc > first_option + 1) {
        fprintf(stderr,
                "usage: %s created|mapped [DESTROY_AFTER_US]\n"
                "       %s titled TITLE [DESTROY_AFTER_US]\n",
                argv[0], argv[0]);
        return 2;
    }
    const char *title = titled ? argv[2] : NULL;
    long destroy_after = argc > first_option ? strtol(argv[first_option], NULL, 10) : -1;
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    Window window = None, created = None;
    while (window == None) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root && created == None) {
            created = event.xcreatewindow.window;
            if (titled)
                XSelectInput(display, created, PropertyChangeMask);
            else if (!mapped)
                window = created;
        }
        /* The title may have come before the watch on the window did. */
        if (titled && created != None && (event.type == CreateNotify || event.type == PropertyNotify) &&
            has_title(display, created, title))
            window = created;
        if (mapped && event.type == MapNotify && event.xmap.event == root)
            window = event.xmap.window;
    }
    if (destroy_after >= 0) {
        struct timespec gap = {destroy_after / 1000000, (destroy_after % 1000000) * 1000};
        nanosleep(&gap, NULL);
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    printf("0x%lx\n", (unsigned long)window);
    fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
