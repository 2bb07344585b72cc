// i_input: allegro_init under a deadline and a raised timer slack.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_input.h"

#include <errno.h>      // EINTR
#include <pthread.h>    // the thread that keeps the deadline
#include <semaphore.h>  // sem_clockwait, a wait on the monotonic clock
#include <stdio.h>      // fprintf
#include <stdlib.h>     // exit, setenv, getenv
#include <string.h>     // strlen
#include <sys/mman.h>   // mmap, munmap: the room left for the library
#include <sys/prctl.h>  // PR_SET_TIMERSLACK
#include <time.h>       // clock_gettime, nanosleep
#include <unistd.h>     // write, _exit
#include <allegro.h>    // allegro_init
#include <xalleg.h>     // _xwin, _xwin_input_handler, _xwin_private_handle_input
#include <X11/Xlib.h>   // XInitThreads, XOpenDisplay: the display asked before the library opens it

#include "platform/i_exit.h"  // i_catch_signals, i_watch_display, i_watch_window, i_library_up,
                              // i_end_if_signalled

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Just below the 10 ms at which the input thread handles events, so that
// it wakes about once for each handling. The keys do not wait for it: the
// main loop hands the events that have come in to the library after every
// frame (i_wait_next_frame). Measured here, it takes the thread from 1,000
// to about 100 wake-ups a second.
static const unsigned long INPUT_TIMER_SLACK_NS = 9000000;

// Xlib's output buffer, in KiB, as its XLIBBUFFERSIZE gives it (16 KiB
// unset). Without shared memory a frame's rectangles travel as image data
// through the X socket, a few hundred KiB of them with a key held at
// 1920x1080; with the usual buffer every 16 KiB of it is a write of its
// own, and each write wakes the X server to read it. With room for the
// whole frame it goes in the one write of its flush. A value the user set
// is kept.
static const char XLIB_BUFFER_KIB[] = "1024";

// The pause between two tries of a display that is not there yet.
static const long DISPLAY_RETRY_NS = 10 * 1000 * 1000;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static sem_t connected;  // posted once the library is up, or has found no display

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The library's event handling, run by its input thread about every 10 ms
// and by the main loop after every frame, in the library's place once it is
// up. The library's own begins with an XSync whether or not an event came
// in: a round trip to the server, which wakes it, and a wait for its reply,
// a hundred times a second for nothing. Here the events are looked for
// first: QueuedAfterFlush sends what is queued, as the sync did, and reads
// what the server has sent, without asking it anything. Only when one has
// come does the library's handling run, sync and all, as before. (It is
// XPending's own mode; XPending itself is left to the main loop, where the
// bench's probe counts it as the start of a pass.)
static void handle_input_that_came(void)
{
    // The library's own handling looks first too: a display closed at the
    // program's end is no longer there to ask.
    if (_xwin.display && XEventsQueued(_xwin.display, QueuedAfterFlush) > 0)
        _xwin_private_handle_input();
}

// Waits for the start to end; past the deadline, ends the process with the
// message. The main thread is then stuck inside Xlib holding the library's
// lock, so neither the library's exit handler nor stdio may run: write, _exit.
static void *keep_deadline(void *message)
{
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += I_CONNECT_DEADLINE_S;
    while (sem_clockwait(&connected, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno == EINTR)
            continue;
        const char *text = (const char *)message;
        ssize_t written = write(STDOUT_FILENO, text, strlen(text));
        (void)written;  // nothing more can be done about a failed write here
        _exit(1);
    }
    return NULL;
}

// The stack each new thread gets: the library's threads take the default.
static unsigned long default_stack_size(void)
{
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

// Milliseconds from one monotonic time to another.
static long ms_between(const struct timespec &from, const struct timespec &to)
{
    return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

// Milliseconds since the start of the wait for the display.
static long ms_since(const struct timespec &start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ms_between(start, now);
}

// A connection to the display, tried until the server takes one, for up to
// I_DISPLAY_WAIT_MS from start: a server that is still starting refuses for
// a moment. NULL without one; without a DISPLAY there is nothing to wait for.
static Display *wait_for_display(const struct timespec &start)
{
    const char *name = getenv("DISPLAY");
    int worth_waiting = name != NULL && name[0] != 0;
    for (;;) {
        Display *display = XOpenDisplay(NULL);
        if (display != NULL || !worth_waiting || ms_since(start) >= I_DISPLAY_WAIT_MS)
            return display;
        const struct timespec pause = {0, DISPLAY_RETRY_NS};
        nanosleep(&pause, NULL);
    }
}

// allegro_init on the display, with the calling thread's timer slack raised
// for the input thread it starts; nonzero once the library is up under X.
static int init_on_display(void)
{
    prctl(PR_SET_TIMERSLACK, INPUT_TIMER_SLACK_NS, 0, 0, 0);
    // On success it also arranges for allegro_exit at process end. It fails
    // when it cannot start its input thread (too little memory) or cannot
    // reach the display, and then tries its console driver, which fails
    // outside a console.
    int up = allegro_init() == 0 && _xwin.display != NULL;
    prctl(PR_SET_TIMERSLACK, 0, 0, 0, 0);  // 0: back to this thread's default
    return up;
}

// The library's start, its input thread made with the raised slack.
int i_start_library(const char *no_display_message)
{
    i_catch_signals();
    i_watch_display();

    sem_init(&connected, 0, 0);
    pthread_t keeper;
    int kept = pthread_create(&keeper, NULL, keep_deadline, (void *)no_display_message) == 0;

    if (!i_room_for(2 * default_stack_size() + I_START_ROOM))
        i_fail_start("too little memory");
    setenv("XLIBBUFFERSIZE", XLIB_BUFFER_KIB, 0);  // read when the library opens the display
    XInitThreads();  // before any connection, as Xlib asks; the library's own call is then a no-op

    // The library tries the display once and says nothing of why it
    // failed. So the display is waited for first, and that connection is
    // held while the library opens its own: a server resets when its last
    // client leaves, and drops the connections it is setting up. A try that
    // a server still refuses, or that its reset drops, is made again.
    // Without a display the library would crash inside install_keyboard.
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int display = 0, started = 0;
    for (int tries = 0; tries < I_LIBRARY_TRIES && !started; tries++) {
        if (tries > 0) {
            allegro_exit();
            const struct timespec pause = {0, DISPLAY_RETRY_NS};
            nanosleep(&pause, NULL);
        }
        Display *held = wait_for_display(start);
        display = held != NULL;
        if (!display)
            break;
        started = init_on_display();
        XCloseDisplay(held);
    }

    sem_post(&connected);
    if (kept)
        pthread_join(keeper, NULL);  // the message must outlive its reader
    // Without a display the caller gives its own message.
    if (!started && display)
        i_fail_start("allegro_init failed");
    int up = started && display;
    if (up) {
        // The library calls it under its X lock, which it holds itself.
        _xwin_input_handler = handle_input_that_came;
        i_watch_window();
        i_library_up();
    }
    return up;
}

// Maps the bytes without touching them, which is all that such a limit
// counts, and gives them back.
int i_room_for(unsigned long bytes)
{
    void *room = mmap(NULL, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return 0;
    munmap(room, bytes);
    return 1;
}

// One line saying what failed, then status 1, the display given back first.
void i_fail_start(const char *what)
{
    i_end_if_signalled();  // a signal, not the library, stopped start-up
    // allegro_exit may rewrite the reason, and it must come first: the
    // display is given back before anything is printed.
    char reason[ALLEGRO_ERROR_SIZE];
    snprintf(reason, sizeof reason, "%s", allegro_error);
    allegro_exit();
    fprintf(stderr, I_START_FAILED_FORMAT "%s%s\n", what, reason[0] ? ": " : "", reason);
    exit(1);
}
