// i_exit: ending signals, a lost X connection and Xlib's DGA notice.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_exit.h"

#include <pthread.h>                 // the thread that passes a signal on as ESC
#include <semaphore.h>               // sem_post, the one wake-up a signal handler may give
#include <stdlib.h>                  // exit
#include <string.h>                  // strcmp
#include <time.h>                    // nanosleep
#include <unistd.h>                  // write, _exit
#include <X11/Xlib.h>                // XSetIOErrorHandler
#include <X11/extensions/Xext.h>     // XSetExtensionErrorHandler

#include "platform/i_system.h"       // i_close_requested, i_press_esc

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The signals that end the demo: Ctrl+C, kill's default, a closed terminal.
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

enum {
    ENDING_SIGNAL_COUNT = sizeof ending_signals / sizeof ending_signals[0],
    ESC_REPEAT_NS = 20 * 1000 * 1000,     // gap between two ESC keypresses: 20 ms
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

volatile sig_atomic_t i_exit_signal = 0;

static sem_t signal_seen;                 // posted once, by the first ending signal
static XextErrorHandler xlib_extension_error = NULL;  // Xlib's own, for every other notice

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Xlib calls this when the display's connection breaks, on whichever thread
// noticed. The library's exit handler would wait for the input thread's lock
// (the input thread may well be the caller), so it must not run: _exit.
static int on_display_lost(Display *display)
{
    (void)display;
    static const char line[] = I_DISPLAY_LOST_TEXT "\n";
    ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;  // nothing more can be done about a failed write here
    _exit(1);
}

// Drops the notice of a missing DGA extension: the library asks for DGA every
// time it lists its drivers (the mode dialog does), and most displays lack it.
static int on_extension_error(Display *display, const char *name, const char *reason)
{
    if (strcmp(name, "XFree86-DGA") == 0 && strcmp(reason, "missing") == 0)
        return 0;
    return xlib_extension_error(display, name, reason);
}

// Installs both Xlib handlers.
void i_watch_display(void)
{
    XSetIOErrorHandler(on_display_lost);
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

// Runs inside the signal: only records it and wakes the relay thread, which
// is all a handler can safely do while the main loop may be mid-blit.
static void on_ending_signal(int number)
{
    if (i_exit_signal != 0)
        return;
    i_exit_signal = number;
    i_close_requested = 1;
    sem_post(&signal_seen);
}

// Waits for the first ending signal, then keeps an ESC in the key buffer:
// the mode dialog and the help screen both empty the buffer before they wait,
// so one keypress could be lost if the signal came just before that.
static void *relay_signal(void *unused)
{
    (void)unused;
    while (sem_wait(&signal_seen) != 0) {
    }
    const struct timespec gap = {0, ESC_REPEAT_NS};
    for (;;) {
        i_press_esc();
        nanosleep(&gap, NULL);
    }
    return NULL;
}

// Starts the relay thread, then points the ending signals at the handler.
void i_catch_signals(void)
{
    sem_init(&signal_seen, 0, 0);

    // The relay thread takes no signals itself: it is created with all of
    // them blocked, and inherits that mask.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    pthread_t relay;
    if (pthread_create(&relay, NULL, relay_signal, NULL) == 0)
        pthread_detach(relay);
    pthread_sigmask(SIG_SETMASK, &previous, NULL);

    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (int s = 0; s < ENDING_SIGNAL_COUNT; s++)
        sigaddset(&action.sa_mask, ending_signals[s]);
    action.sa_flags = SA_RESTART;
    for (int s = 0; s < ENDING_SIGNAL_COUNT; s++)
        sigaction(ending_signals[s], &action, NULL);
}

// Leaves quietly when a signal is what stopped start-up.
void i_end_if_signalled(void)
{
    if (i_exit_signal != 0)
        exit(i_exit_status());
}

// The status of a signal's end, or of a normal one.
int i_exit_status(void)
{
    return i_exit_signal != 0 ? 128 + i_exit_signal : 0;
}
