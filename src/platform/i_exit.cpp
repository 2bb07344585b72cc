// i_exit: ending signals, a lost X connection, a destroyed window, X errors
// and Xlib's DGA notice.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_exit.h"

#include <atomic>                 // atomic_flag: the one thread that says why the process ends
#include <pthread.h>              // the thread that takes the ending signals
#include <stdio.h>                // snprintf, fflush
#include <stdlib.h>               // exit, atexit
#include <string.h>               // strcmp
#include <time.h>                 // nanosleep
#include <unistd.h>               // write, _exit, pause
#include <allegro.h>              // the library's types, for xalleg.h; allegro_exit
#include <xalleg.h>               // _xwin: the library's display and windows, XLOCK, XUNLOCK
#include <X11/Xlib.h>             // XSetIOErrorHandler, XSetErrorHandler, XGetErrorText
#include <X11/Xlibint.h>          // XESetWireToEvent; a display's resource range
#include <X11/extensions/Xext.h>  // XSetExtensionErrorHandler

#include "platform/i_system.h"  // i_close_requested, i_press_esc

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The signals that end the program: Ctrl+C, kill's default (and the library's
// Ctrl+Alt+End, which sends it), a closed terminal.
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

enum {
    ENDING_SIGNAL_COUNT = sizeof ending_signals / sizeof ending_signals[0],
    ESC_REPEAT_NS = 20 * 1000 * 1000,  // gap between two ESC keypresses: 20 ms
    X_ERROR_LINE_SIZE = 256,           // room for one I_X_ERROR_FORMAT line
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

volatile sig_atomic_t i_exit_signal = 0;

// Set by the main thread once the library is up, read by the signal thread:
// volatile so that every read goes to memory.
static volatile sig_atomic_t library_up = 0;

// Set while a destroyed window of the library's is the end of the run; the
// exit handler clears it before the library removes its windows itself.
static volatile sig_atomic_t window_watched = 0;

static XextErrorHandler xlib_extension_error = NULL;  // Xlib's own, for every other notice

// Xlib's own conversion of a DestroyNotify event, which the watch wraps.
static Bool (*xlib_destroy_event)(Display *, XEvent *, xEvent *) = NULL;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The ending signals as a set.
static void get_ending_signals(sigset_t *set)
{
    sigemptyset(set);
    for (int s = 0; s < ENDING_SIGNAL_COUNT; s++)
        sigaddset(set, ending_signals[s]);
}

// Writes the line (and a newline) to standard error and ends the process
// with status 1, without the library's exit handler: it would wait for a lock
// that the calling thread, or a thread stuck on the display, holds. Two
// threads may get here at once (an error and the destroy event, say); the
// first one writes and ends, the other waits for that.
static void end_at_once(const char *text)
{
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;)
            pause();
    }
    char line[X_ERROR_LINE_SIZE];
    int length = snprintf(line, sizeof line, "%s\n", text);
    if (length > (int)sizeof line - 1)
        length = (int)sizeof line - 1;
    ssize_t written = write(STDERR_FILENO, line, (size_t)length);
    (void)written;  // nothing more can be done about a failed write here
    _exit(1);
}

// Xlib calls this when the display's connection breaks, on whichever thread
// noticed; the input thread may well be the caller.
static int on_display_lost(Display *display)
{
    (void)display;
    end_at_once(I_DISPLAY_LOST_TEXT);
    return 0;
}

// Whether the resource was made by this program over this connection: Xlib
// hands each client a range of resource ids of its own.
static int own_resource(Display *display, XID id)
{
    return id != None && (id & ~display->resource_mask) == display->resource_base;
}

// Xlib calls this for every protocol error, on the thread that read it
// (mostly the library's input thread). A window or drawable of this
// program's that no longer exists means the window was destroyed under it;
// any other error is reported and survived.
static int on_x_error(Display *display, XErrorEvent *error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
        own_resource(display, error->resourceid))
        end_at_once(I_WINDOW_GONE_TEXT);
    // XGetErrorText is one of the few calls Xlib allows in its error handler:
    // it sends nothing to the server.
    char name[X_ERROR_LINE_SIZE / 2];
    XGetErrorText(display, error->error_code, name, sizeof name);
    char line[X_ERROR_LINE_SIZE];
    int length = snprintf(line, sizeof line - 1, I_X_ERROR_FORMAT, name, error->request_code, error->minor_code,
                          error->resourceid);
    if (length > (int)sizeof line - 2)
        length = (int)sizeof line - 2;
    line[length++] = '\n';
    ssize_t written = write(STDERR_FILENO, line, (size_t)length);
    (void)written;  // a report that cannot be written is left out
    return 0;
}

// Drops the notice of a missing DGA extension: the library asks for DGA every
// time it lists its drivers (the mode dialog does), and most displays lack it.
static int on_extension_error(Display *display, const char *name, const char *reason)
{
    if (strcmp(name, "XFree86-DGA") == 0 && strcmp(reason, "missing") == 0)
        return 0;
    return xlib_extension_error(display, name, reason);
}

// Installs the Xlib handlers.
void i_watch_display(void)
{
    XSetIOErrorHandler(on_display_lost);
    XSetErrorHandler(on_x_error);
    XextErrorHandler previous = XSetExtensionErrorHandler(on_extension_error);
    if (previous == NULL) {
        // Until a handler is set Xlib keeps none and uses its default; setting
        // none installs that default, and the next call hands it back.
        XSetExtensionErrorHandler(NULL);
        previous = XSetExtensionErrorHandler(on_extension_error);
    }
    if (previous != on_extension_error)  // a second call must not make a loop
        xlib_extension_error = previous;
}

// Xlib calls this as it reads a DestroyNotify event off the wire, on the
// thread that reads it and with the display locked. The library asks for
// these events about both its windows, the managed one and the drawing one
// inside it, and clears their ids before it destroys them itself.
static Bool on_destroy_event(Display *display, XEvent *event, xEvent *wire)
{
    Bool keep = xlib_destroy_event(display, event, wire);
    Window destroyed = event->xdestroywindow.window;
    if (window_watched && display == _xwin.display && destroyed != None &&
        (destroyed == _xwin.window || destroyed == _xwin.wm_window))
        end_at_once(I_WINDOW_GONE_TEXT);
    return keep;
}

// Runs at exit, before the library's exit handler (registered earlier, so
// run later) removes the windows.
static void stop_watching_window(void)
{
    window_watched = 0;
}

// Wraps Xlib's conversion of DestroyNotify events on the library's display.
void i_watch_window(void)
{
    if (!_xwin.display || xlib_destroy_event)
        return;
    XLOCK();  // the input thread reads events under this lock
    xlib_destroy_event = XESetWireToEvent(_xwin.display, DestroyNotify, on_destroy_event);
    XUNLOCK();
    window_watched = 1;
    atexit(stop_watching_window);
}

// Waits for the first ending signal. Before the library is up it ends the
// process there and then; after, it keeps an ESC in the key buffer: the mode
// dialog and the help screen both empty the buffer before they wait, so one
// keypress could be lost if the signal came just before that.
static void *take_signals(void *unused)
{
    (void)unused;
    sigset_t ending;
    get_ending_signals(&ending);
    int number;
    while ((number = sigwaitinfo(&ending, NULL)) < 0) {
    }
    if (!library_up)
        _exit(128 + number);
    i_exit_signal = number;
    i_close_requested = 1;
    const struct timespec gap = {0, ESC_REPEAT_NS};
    for (;;) {
        i_press_esc();
        nanosleep(&gap, NULL);
    }
    return NULL;
}

// Blocks the ending signals for good and starts the thread that takes them.
void i_catch_signals(void)
{
    static int caught = 0;  // set on the main thread, before any other exists
    if (caught)
        return;
    caught = 1;

    // A write into a closed pipe (a viewer's output piped into head, say)
    // fails with EPIPE, which the program survives, instead of ending it.
    signal(SIGPIPE, SIG_IGN);

    sigset_t ending;
    get_ending_signals(&ending);
    pthread_sigmask(SIG_BLOCK, &ending, NULL);

    // The signal thread takes no other signals: it is created with all of
    // them blocked, and inherits that mask.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_t taker;
    int started = pthread_create(&taker, NULL, take_signals, NULL) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, NULL);
    if (started)
        pthread_detach(taker);
    else
        pthread_sigmask(SIG_UNBLOCK, &ending, NULL);  // no taker: the signals' own default
}

// From here on a signal closes the program instead of ending it.
void i_library_up(void)
{
    library_up = 1;
}

// Leaves quietly when a signal is what stopped start-up.
void i_end_if_signalled(void)
{
    if (i_exit_signal != 0)
        exit(i_exit_status());
}

// The library's own exit, then out without the rest of the exit handlers.
void i_end_at_once(void)
{
    window_watched = 0;  // the library is about to remove its windows itself
    allegro_exit();
    fflush(stdout);
    fflush(stderr);
    _exit(i_exit_status());
}

// The status of a signal's end, or of a normal one.
int i_exit_status(void)
{
    return i_exit_signal != 0 ? 128 + i_exit_signal : 0;
}
