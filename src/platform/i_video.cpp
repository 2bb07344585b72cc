// i_video: the sleeping retrace wait and the frame copy.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_video.h"

#include <pthread.h>  // the tick the retrace wait sleeps on
#include <allegro.h>  // blit, vsync, retrace_count, bitmap tests
#include <xalleg.h>   // _xwin (the library's X display), XLOCK, XUNLOCK, _xwin_handle_input

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// The timer thread signals tick_moved after every tick of the demo's timer;
// the retrace wait sleeps on it. The library moves retrace_count before it
// runs the timer handlers of the same tick, so a waiter woken there already
// sees the new count.
static pthread_mutex_t tick_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t tick_moved = PTHREAD_COND_INITIALIZER;
static volatile int timer_ticking = 0;  // set by the first tick, on the timer thread

// Whether something may have been sent to the X server since it last caught
// up. It starts set: the help screen draws straight onto the screen.
static int sent_since_sync = 1;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Runs on the library's timer thread (a thread, not an interrupt, on this
// platform).
void i_note_tick(void)
{
    pthread_mutex_lock(&tick_mutex);
    timer_ticking = 1;
    pthread_cond_broadcast(&tick_moved);
    pthread_mutex_unlock(&tick_mutex);
}

// Takes the library's X lock, so that its input thread neither sends nor
// reads anything until unlock_display.
static void lock_display(void)
{
    if (_xwin.display)
        XLOCK();
}

// Gives the library's X lock back.
static void unlock_display(void)
{
    if (_xwin.display)
        XUNLOCK();
}

// The retrace wait until retrace_count differs from previous; the server
// first catches up with what was sent, when sync is set.
static void wait_retrace(int sync, int previous)
{
    if (!timer_ticking) {
        vsync();
        return;
    }
    // As the library's own wait does: the server has then taken in the last
    // frame, so its shared image may be written again.
    if (sync && _xwin.display) {
        lock_display();
        XSync(_xwin.display, False);
        unlock_display();
    }
    pthread_mutex_lock(&tick_mutex);
    while (retrace_count == previous)
        pthread_cond_wait(&tick_moved, &tick_mutex);
    pthread_mutex_unlock(&tick_mutex);
}

// Sleeps until retrace_count moves. Its callers draw straight onto the
// screen, so it always lets the server catch up first.
void i_wait_retrace(void)
{
    wait_retrace(1, retrace_count);
}

// Whether frame can be compared with the screen's own pixels.
static int comparable_with_screen(BITMAP *frame)
{
    return is_linear_bitmap(screen) && bitmap_color_depth(screen) == 8 && bitmap_color_depth(frame) == 8 &&
           frame->w == screen->w && frame->h == screen->h;
}

// Hands the X events that have come in to the library now, so that the
// next pass's updates, which start right after this, see the keys as they
// are rather than as the input thread last read them, up to 10 ms ago.
static void take_input(void)
{
    if (!_xwin.display)
        return;
    lock_display();
    // XPending only reads what the server has already sent: no round trip.
    if (XPending(_xwin.display) > 0)
        _xwin_handle_input();  // the library's own event handling; it syncs first
    unlock_display();
}

// Sends the rectangles to the screen at once.
static void send_rects(BITMAP *frame, const ScreenRect *rects, int count)
{
    if (count > 0) {
        // Under one hold of the X lock and sent with one flush, the
        // rectangles reach the server together.
        lock_display();
        for (int i = 0; i < count; i++) {
            const ScreenRect *r = &rects[i];
            blit(frame, screen, r->x, r->y, r->x, r->y, r->w, r->h);
        }
        if (_xwin.display)
            XFlush(_xwin.display);
        unlock_display();
        sent_since_sync = 1;
    }
}

// The changes within the drawn spans to the screen, now.
void i_show_drawn_frame(BITMAP *frame, const DrawnRows *before, const DrawnRows *now, const ScreenRect *areas,
                        int area_count)
{
    ScreenRect rects[I_MAX_AREAS * I_MAX_RECTS];
    if (area_count > I_MAX_AREAS)
        area_count = I_MAX_AREAS;
    if (comparable_with_screen(frame)) {
        int count = 0;
        for (int a = 0; a < area_count; a++)
            count += i_find_changed_rects_in_rows(frame, screen, before, now, &areas[a], rects + count);
        send_rects(frame, rects, count);
    } else {
        rects[0] = ScreenRect{0, 0, frame->w, frame->h};
        send_rects(frame, rects, 1);
    }
}

// The retrace wait after the frame was sent, then the keys.
void i_wait_next_frame(int updated_to)
{
    // A pass that sent nothing leaves nothing for the server to catch up
    // with: the round trip is saved. Nor does one that sent its rectangles
    // as copies through the X socket (no shared memory): the frame's
    // bitmap may be written again at once, and waiting for the server
    // would only cost it a wake-up for the reply and this thread a wait.
    wait_retrace(sent_since_sync && _xwin.use_shm, updated_to);
    sent_since_sync = 0;
    take_input();
}
