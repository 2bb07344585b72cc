// i_video: changed rectangles, the sleeping retrace wait and the frame copy.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_video.h"

#include <pthread.h>     // the tick the retrace wait sleeps on
#include <stdint.h>      // uint64_t, for comparing rows eight pixels at a time
#include <string.h>      // memcmp, memcpy
#include <allegro.h>     // blit, vsync, retrace_count, bitmap tests
#include <xalleg.h>      // _xwin (the library's X display), XLOCK, XUNLOCK, _xwin_handle_input

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the row comparison reads the lowest address in a word's low byte"
#endif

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

// Index of the first byte where two rows differ, or length if none does.
static int first_difference(const unsigned char *a, const unsigned char *b, int length)
{
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t wa, wb;
        memcpy(&wa, a + i, 8);
        memcpy(&wb, b + i, 8);
        if (wa != wb)
            return i + __builtin_ctzll(wa ^ wb) / 8;
    }
    for (; i < length; i++)
        if (a[i] != b[i])
            return i;
    return length;
}

// Index of the last byte where two rows differ, or -1 if none does.
static int last_difference(const unsigned char *a, const unsigned char *b, int length)
{
    int i = length;
    for (; i >= 8; i -= 8) {
        uint64_t wa, wb;
        memcpy(&wa, a + i - 8, 8);
        memcpy(&wb, b + i - 8, 8);
        if (wa != wb)
            return i - 8 + (63 - __builtin_clzll(wa ^ wb)) / 8;
    }
    for (i--; i >= 0; i--)
        if (a[i] != b[i])
            return i;
    return -1;
}

// The one rectangle from the top of upper to the bottom of lower that covers
// both.
static ScreenRect covering(const ScreenRect *upper, const ScreenRect *lower)
{
    int left = upper->x < lower->x ? upper->x : lower->x;
    int upper_right = upper->x + upper->w, lower_right = lower->x + lower->w;
    int right = upper_right > lower_right ? upper_right : lower_right;
    return ScreenRect{left, upper->y, right - left, lower->y + lower->h - upper->y};
}

// Pixels sent for nothing if rects[i] and rects[i + 1] are joined.
static long joining_cost(const ScreenRect *rects, int i)
{
    ScreenRect joined = covering(&rects[i], &rects[i + 1]);
    return (long)joined.w * joined.h - (long)rects[i].w * rects[i].h -
           (long)rects[i + 1].w * rects[i + 1].h;
}

// Replaces rects[i] and rects[i + 1] by the one rectangle covering both.
static void join_rects(ScreenRect *rects, int *count, int i)
{
    rects[i] = covering(&rects[i], &rects[i + 1]);
    for (int k = i + 1; k + 1 < *count; k++)
        rects[k] = rects[k + 1];
    (*count)--;
}

// Adds the changed columns left..right of row y below the rectangles so far:
// the row widens the last rectangle when it ends on the row above, or starts
// a new one; one too many, and the cheapest neighbours are joined.
static void add_changed_row(ScreenRect *rects, int *count, int y, int left, int right)
{
    ScreenRect *last = *count ? &rects[*count - 1] : NULL;
    if (last && last->y + last->h == y) {
        int last_right = last->x + last->w - 1;
        if (left > last->x)
            left = last->x;
        if (right < last_right)
            right = last_right;
        last->x = left;
        last->w = right - left + 1;
        last->h++;
        return;
    }
    rects[*count] = ScreenRect{left, y, right - left + 1, 1};
    (*count)++;
    if (*count <= I_MAX_RECTS)
        return;
    int cheapest = 0;
    long cheapest_cost = joining_cost(rects, 0);
    for (int i = 1; i + 1 < *count; i++) {
        long cost = joining_cost(rects, i);
        if (cost < cheapest_cost) {
            cheapest = i;
            cheapest_cost = cost;
        }
    }
    join_rects(rects, count, cheapest);
}

// Row-by-row comparison of the frame with what is shown.
int i_find_changed_rects(BITMAP *frame, BITMAP *shown, ScreenRect *rects)
{
    ScreenRect whole = {0, 0, frame->w, frame->h};
    return i_find_changed_rects_in(frame, shown, &whole, rects);
}

// The same comparison over one area.
int i_find_changed_rects_in(BITMAP *frame, BITMAP *shown, const ScreenRect *area, ScreenRect *rects)
{
    // One spare place: a new run is added before the cheapest pair is joined.
    ScreenRect found[I_MAX_RECTS + 1];
    int count = 0;
    int left = area->x, width = area->w;
    for (int y = area->y; y < area->y + area->h; y++) {
        const unsigned char *a = frame->line[y] + left, *b = shown->line[y] + left;
        if (memcmp(a, b, (size_t)width) == 0)
            continue;
        add_changed_row(found, &count, y, left + first_difference(a, b, width),
                        left + last_difference(a, b, width));
    }
    memcpy(rects, found, sizeof found[0] * (size_t)count);
    return count;
}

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

// The retrace wait; the server first catches up with what was sent, when
// sync is set.
static void wait_retrace(int sync)
{
    if (!timer_ticking) {
        vsync();
        return;
    }
    int previous = retrace_count;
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
    wait_retrace(1);
}

// Whether frame can be compared with the screen's own pixels.
static int comparable_with_screen(BITMAP *frame)
{
    return is_linear_bitmap(screen) && bitmap_color_depth(screen) == 8 &&
           bitmap_color_depth(frame) == 8 && frame->w == screen->w && frame->h == screen->h;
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
    if (XPending(_xwin.display) > 0) {
        _xwin_handle_input();  // the library's own event handling; it syncs first
        sent_since_sync = 0;
    }
    unlock_display();
}

// The frame's changed rectangles to the screen, right after the retrace.
void i_show_frame(BITMAP *frame)
{
    ScreenRect whole = {0, 0, frame->w, frame->h};
    i_show_frame_in_areas(frame, &whole, 1);
}

// The same with the changes looked for in the given areas alone.
void i_show_frame_in_areas(BITMAP *frame, const ScreenRect *areas, int area_count)
{
    ScreenRect rects[I_MAX_AREAS * I_MAX_RECTS];
    int count = 1;
    if (area_count > I_MAX_AREAS)
        area_count = I_MAX_AREAS;
    if (comparable_with_screen(frame)) {
        count = 0;
        for (int a = 0; a < area_count; a++)
            count += i_find_changed_rects_in(frame, screen, &areas[a], rects + count);
    } else {
        rects[0] = ScreenRect{0, 0, frame->w, frame->h};
    }
    // A frame that sent nothing leaves nothing for the server to catch up
    // with: the round trip is saved.
    wait_retrace(sent_since_sync);
    sent_since_sync = count > 0;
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
    }
    take_input();
}
