// i_frame: drawn spans, changed rows and the rectangles that cover them.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_frame.h"

#include <stdint.h>   // uint64_t, for comparing rows eight pixels at a time
#include <string.h>   // memcpy, memset
#ifdef __SSE2__
#include <emmintrin.h> // 16 bytes compared at once, where the target has SSE2
#endif

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the row comparison reads the lowest address in a word's low byte"
#endif

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The rectangles found so far, and those of them that reach down to the
// row above the one being compared (open) or to this row (reached): only
// those may grow by this row's changes.
struct RectFinder {
    ScreenRect rects[I_MAX_RECTS + 1];  // one spare: a new one is added before the cheapest pair is joined
    int count;
    int row;                            // the last row that changed, -1 before the first
    int open[I_MAX_RECTS + 1], open_count;
    int reached[I_MAX_RECTS + 1], reached_count;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Index of the first byte where two rows differ, or length if none does.
static int first_difference(const unsigned char *a, const unsigned char *b, int length)
{
    int i = 0;
#ifdef __SSE2__
    // Most of a drawn span agrees: it is skipped 64 bytes at a time, then
    // the first differing byte of 16 is read off the comparison's mask.
    for (; i + 64 <= length; i += 64) {
        __m128i same = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i)), _mm_loadu_si128((const __m128i *)(b + i))),
                          _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i + 16)),
                                         _mm_loadu_si128((const __m128i *)(b + i + 16)))),
            _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i + 32)),
                                         _mm_loadu_si128((const __m128i *)(b + i + 32))),
                          _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i + 48)),
                                         _mm_loadu_si128((const __m128i *)(b + i + 48)))));
        if (_mm_movemask_epi8(same) != 0xffff)
            break;
    }
    for (; i + 16 <= length; i += 16) {
        int same = _mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + i)), _mm_loadu_si128((const __m128i *)(b + i))));
        if (same != 0xffff)
            return i + __builtin_ctz(~same & 0xffff);
    }
#endif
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

// Index of the first byte from which two rows agree, or length if they
// differ all along.
static int first_agreement(const unsigned char *a, const unsigned char *b, int length)
{
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t wa, wb;
        memcpy(&wa, a + i, 8);
        memcpy(&wb, b + i, 8);
        uint64_t x = wa ^ wb;
        // The lowest zero byte of x is the lowest byte flagged here (a
        // borrow only flags bytes above a zero one).
        uint64_t zero = (x - ones) & ~x & highs;
        if (zero)
            return i + __builtin_ctzll(zero) / 8;
    }
    for (; i < length; i++)
        if (a[i] == b[i])
            return i;
    return length;
}

// The one rectangle that covers both.
static ScreenRect covering(const ScreenRect *p, const ScreenRect *q)
{
    int left = p->x < q->x ? p->x : q->x, top = p->y < q->y ? p->y : q->y;
    int p_right = p->x + p->w, q_right = q->x + q->w;
    int p_bottom = p->y + p->h, q_bottom = q->y + q->h;
    int right = p_right > q_right ? p_right : q_right, bottom = p_bottom > q_bottom ? p_bottom : q_bottom;
    return ScreenRect{left, top, right - left, bottom - top};
}

// Pixels sent for nothing if p and q are sent as the one rectangle covering
// both.
static long joining_cost(const ScreenRect *p, const ScreenRect *q)
{
    ScreenRect joined = covering(p, q);
    return (long)joined.w * joined.h - (long)p->w * p->h - (long)q->w * q->h;
}

// The rectangles ending at rows y - 1 (open) and y (reached) listed again,
// after a join moved them.
static void list_growing(RectFinder *f, int y)
{
    f->open_count = f->reached_count = 0;
    for (int i = 0; i < f->count; i++) {
        int bottom = f->rects[i].y + f->rects[i].h;
        if (bottom == y)
            f->open[f->open_count++] = i;
        else if (bottom == y + 1)
            f->reached[f->reached_count++] = i;
    }
}

// One too many: the two neighbours in the list (made one after the other,
// so mostly near each other) whose joining sends the fewest pixels for
// nothing become one.
static void join_cheapest(RectFinder *f, int y)
{
    int cheapest = 0;
    long cheapest_cost = joining_cost(&f->rects[0], &f->rects[1]);
    for (int i = 1; i + 1 < f->count; i++) {
        long cost = joining_cost(&f->rects[i], &f->rects[i + 1]);
        if (cost < cheapest_cost) {
            cheapest = i;
            cheapest_cost = cost;
        }
    }
    f->rects[cheapest] = covering(&f->rects[cheapest], &f->rects[cheapest + 1]);
    for (int k = cheapest + 1; k + 1 < f->count; k++)
        f->rects[k] = f->rects[k + 1];
    f->count--;
    list_growing(f, y);
}

// Adds the changed columns left..right of row y: they go into the open or
// reached rectangle that grows least for them, when it grows by no more
// than I_REQUEST_PIXELS pixels that did not change, or else start a
// rectangle of their own.
static void add_changed_span(RectFinder *f, int y, int left, int right)
{
    ScreenRect span = {left, y, right - left + 1, 1};
    int best = -1, best_list = 0;
    long best_cost = I_REQUEST_PIXELS + 1;
    for (int list = 0; list < 2; list++) {
        const int *members = list ? f->reached : f->open;
        int n = list ? f->reached_count : f->open_count;
        for (int k = 0; k < n; k++) {
            long cost = joining_cost(&f->rects[members[k]], &span);
            if (cost < best_cost) {
                best = k, best_list = list, best_cost = cost;
            }
        }
    }
    if (best >= 0) {
        int i = best_list ? f->reached[best] : f->open[best];
        f->rects[i] = covering(&f->rects[i], &span);
        if (!best_list) {
            // It now reaches this row.
            f->open[best] = f->open[--f->open_count];
            f->reached[f->reached_count++] = i;
        }
        return;
    }
    f->rects[f->count] = span;
    f->reached[f->reached_count++] = f->count;
    f->count++;
    if (f->count > I_MAX_RECTS)
        join_cheapest(f, y);
}

// Compares columns left..right of row y and adds what differs there, as
// runs of changed columns that lie under I_ROW_GAP unchanged columns apart.
static void compare_row(BITMAP *frame, BITMAP *shown, int y, int left, int right, RectFinder *f)
{
    const unsigned char *a = frame->line[y], *b = shown->line[y];
    if (right < left)
        return;
    int x = left + first_difference(a + left, b + left, right - left + 1);
    if (x > right)
        return;
    // The rectangles that reached the row above may grow into this one.
    if (f->row == y - 1) {
        memcpy(f->open, f->reached, sizeof f->reached[0] * (size_t)f->reached_count);
        f->open_count = f->reached_count;
    } else
        f->open_count = 0;
    f->reached_count = 0;
    f->row = y;
    int run_left = -1, run_right = -1;
    while (x <= right) {
        int first = x + first_difference(a + x, b + x, right - x + 1);
        if (first > right)
            break;
        int last = first + first_agreement(a + first, b + first, right - first + 1) - 1;
        if (run_left >= 0 && first - run_right - 1 < I_ROW_GAP)
            run_right = last;
        else {
            if (run_left >= 0)
                add_changed_span(f, y, run_left, run_right);
            run_left = first, run_right = last;
        }
        x = last + 1;
    }
    add_changed_span(f, y, run_left, run_right);
}

// Row-by-row comparison of the frame with what is shown.
int i_find_changed_rects(BITMAP *frame, BITMAP *shown, ScreenRect *rects)
{
    static const DrawnRows whole = {1};
    ScreenRect all = {0, 0, frame->w, frame->h};
    return i_find_changed_rects_in_rows(frame, shown, &whole, &whole, &all, rects);
}

// The rows' span of y, cut to the columns x0..x1 - 1, in *left..*right; 0
// when the record holds nothing there.
static int span_of(const DrawnRows *rows, int y, int x0, int x1, int *left, int *right)
{
    if (rows->whole) {
        *left = x0, *right = x1 - 1;
        return x0 < x1;
    }
    if (y < rows->top || y >= rows->bottom || rows->left[y] > rows->right[y])
        return 0;
    *left = rows->left[y] > x0 ? rows->left[y] : x0;
    *right = rows->right[y] < x1 - 1 ? rows->right[y] : x1 - 1;
    return *left <= *right;
}

// Widens top..bottom - 1 to take in the rows the record holds.
static void take_in_rows(const DrawnRows *rows, int *top, int *bottom)
{
    if (rows->top >= rows->bottom)
        return;
    if (*top >= *bottom) {
        *top = rows->top, *bottom = rows->bottom;
        return;
    }
    if (rows->top < *top)
        *top = rows->top;
    if (rows->bottom > *bottom)
        *bottom = rows->bottom;
}

// The same comparison over the spans of two frames' drawing.
int i_find_changed_rects_in_rows(BITMAP *frame, BITMAP *shown, const DrawnRows *before, const DrawnRows *now,
                                 const ScreenRect *area, ScreenRect *rects)
{
    RectFinder finder;
    finder.count = 0;
    finder.row = -1;
    finder.open_count = finder.reached_count = 0;
    int x0 = area->x, x1 = area->x + area->w;
    int top = area->y, bottom = area->y + area->h;
    if (!before->whole && !now->whole) {
        // Rows outside both records are left out without a look.
        int drawn_top = 0, drawn_bottom = 0;
        take_in_rows(before, &drawn_top, &drawn_bottom);
        take_in_rows(now, &drawn_top, &drawn_bottom);
        if (drawn_top > top)
            top = drawn_top;
        if (drawn_bottom < bottom)
            bottom = drawn_bottom;
    }
    for (int y = top; y < bottom; y++) {
        int l1, r1, l2, r2;
        int in_before = span_of(before, y, x0, x1, &l1, &r1), in_now = span_of(now, y, x0, x1, &l2, &r2);
        if (!in_before && !in_now)
            continue;
        if (!in_before)
            l1 = l2, r1 = r2;
        else if (in_now) {
            if (l2 < l1)
                l1 = l2;
            if (r2 > r1)
                r1 = r2;
        }
        compare_row(frame, shown, y, l1, r1, &finder);
    }
    memcpy(rects, finder.rects, sizeof finder.rects[0] * (size_t)finder.count);
    return finder.count;
}

// Nothing drawn.
void i_forget_drawn(DrawnRows *rows)
{
    rows->whole = 0;
    rows->top = rows->bottom = 0;
}

// Everything drawn.
void i_note_drawn_whole(DrawnRows *rows)
{
    rows->whole = 1;
}

// One more span; rows newly taken in start empty.
void i_note_drawn_rows(DrawnRows *rows, int y, int left, int right)
{
    if (rows->whole || y < 0 || right < left || right < 0)
        return;
    if (y >= I_MAX_ROWS) {
        rows->whole = 1;
        return;
    }
    if (left < 0)
        left = 0;
    if (rows->top >= rows->bottom) {
        rows->top = y;
        rows->bottom = y + 1;
        rows->left[y] = left;
        rows->right[y] = right;
        return;
    }
    while (y < rows->top) {
        rows->top--;
        rows->left[rows->top] = I_NO_LEFT, rows->right[rows->top] = I_NO_RIGHT;
    }
    while (y >= rows->bottom) {
        rows->left[rows->bottom] = I_NO_LEFT, rows->right[rows->bottom] = I_NO_RIGHT;
        rows->bottom++;
    }
    if (left < rows->left[y])
        rows->left[y] = left;
    if (right > rows->right[y])
        rows->right[y] = right;
}

// The drawn spans set to one colour, row by row.
void i_clear_drawn(BITMAP *frame, const DrawnRows *rows, int colour)
{
    int top = rows->whole ? 0 : rows->top, bottom = rows->whole ? frame->h : rows->bottom;
    if (bottom > frame->h)
        bottom = frame->h;
    for (int y = top; y < bottom; y++) {
        int left, right;
        if (span_of(rows, y, 0, frame->w, &left, &right))
            memset(frame->line[y] + left, colour, (size_t)(right - left + 1));
    }
}
