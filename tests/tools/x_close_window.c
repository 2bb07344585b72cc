/* x_close_window: asks a window to close the way a window manager's close
 * button does, with a WM_DELETE_WINDOW client message; or, with --destroy,
 * destroys it outright, as any other client may (XDestroyWindow).
 *   x_close_window [--destroy] WINDOW_ID        (decimal or 0x hex) */
#include <stdio.h>    /* fprintf */
#include <stdlib.h>   /* strtoul */
#include <string.h>   /* strcmp */
#include <X11/Xlib.h> /* the client calls */

/* Sends the close request, or destroys the window. */
int main(int argc, char **argv)
{
    int destroy = argc == 3 && strcmp(argv[1], "--destroy") == 0;
    if (argc != 2 && !destroy) {
        fprintf(stderr, "usage: %s [--destroy] WINDOW_ID\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[argc - 1], NULL, 0);
    if (destroy) {
        XDestroyWindow(display, window);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}
