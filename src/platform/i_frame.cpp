// i_frame: drawn spans, changed rows and the rectangles that cover them.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_frame.h"

#include <stdint.h>   // uint64_t, for comparing rows eight pixels at a time
#include <string.h>   // memcmp, memcpy, memset

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the row comparison reads the lowest address in a word's low byte"
#endif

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

// Compares columns left..right of row y and adds what differs there.
static void compare_row(BITMAP *frame, BITMAP *shown, int y, int left, int right, ScreenRect *found, int *count)
{
    int width = right - left + 1;
    const unsigned char *a = frame->line[y] + left, *b = shown->line[y] + left;
    if (width <= 0 || memcmp(a, b, (size_t)width) == 0)
        return;
    add_changed_row(found, count, y, left + first_difference(a, b, width), left + last_difference(a, b, width));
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
    // One spare place: a new run is added before the cheapest pair is joined.
    ScreenRect found[I_MAX_RECTS + 1];
    int count = 0;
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
        compare_row(frame, shown, y, l1, r1, found, &count);
    }
    memcpy(rects, found, sizeof found[0] * (size_t)count);
    return count;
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
