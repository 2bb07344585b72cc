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

// A block of the row comparison (16 columns, or 8 without SSE2) has its
// changes in one run.
static_assert(I_ROW_GAP >= 16, "a block's changes must lie under I_ROW_GAP apart");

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

// One row's changes as they are found, left to right, and the run being
// gathered from them; the row's rectangles are set up at its first change.
struct RowScan {
    RectFinder *f;
    int y;
    int run_left, run_right;  // run_left -1: no run yet
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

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

// Takes changed columns first..last (first <= last, none changed between
// them farther than I_ROW_GAP apart) that lie right of every column taken
// before: they join the run being gathered when under I_ROW_GAP unchanged
// columns part them from it; otherwise that run is added and they begin
// the next. The row's first change sets up its rectangles.
static inline void take_changed(RowScan *scan, int first, int last)
{
    if (scan->run_left >= 0 && first - scan->run_right - 1 < I_ROW_GAP) {
        scan->run_right = last;
        return;
    }
    RectFinder *f = scan->f;
    if (scan->run_left >= 0) {
        add_changed_span(f, scan->y, scan->run_left, scan->run_right);
    } else {
        // The rectangles that reached the row above may grow into this one.
        if (f->row == scan->y - 1) {
            memcpy(f->open, f->reached, sizeof f->reached[0] * (size_t)f->reached_count);
            f->open_count = f->reached_count;
        } else
            f->open_count = 0;
        f->reached_count = 0;
        f->row = scan->y;
    }
    scan->run_left = first, scan->run_right = last;
}

// Compares columns left..right of row y and adds what differs there, as
// runs of changed columns that lie under I_ROW_GAP unchanged columns apart.
// The row goes by in blocks narrower than I_ROW_GAP, each compared whole:
// a block's changed columns all belong to one run, so only its first and
// its last matter.
static void compare_row(BITMAP *frame, BITMAP *shown, int y, int left, int right, RectFinder *f)
{
    const unsigned char *a = frame->line[y], *b = shown->line[y];
    RowScan scan = {f, y, -1, -1};
    int x = left, end = right + 1;
#ifdef __SSE2__
    // Most of a drawn span agrees: 64 columns at a time, one mask of 16
    // bits per block of 16.
    for (; x + 64 <= end; x += 64) {
        unsigned masks[4];
        for (int k = 0; k < 4; k++)
            masks[k] = ~(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + x + 16 * k)),
                                                                  _mm_loadu_si128((const __m128i *)(b + x + 16 * k)))) &
                       0xffff;
        if (!(masks[0] | masks[1] | masks[2] | masks[3]))
            continue;
        for (int k = 0; k < 4; k++)
            if (masks[k])
                take_changed(&scan, x + 16 * k + __builtin_ctz(masks[k]), x + 16 * k + 31 - __builtin_clz(masks[k]));
    }
#endif
    for (; x + 8 <= end; x += 8) {
        uint64_t wa, wb;
        memcpy(&wa, a + x, 8);
        memcpy(&wb, b + x, 8);
        uint64_t changed = wa ^ wb;
        if (changed)
            take_changed(&scan, x + __builtin_ctzll(changed) / 8, x + (63 - __builtin_clzll(changed)) / 8);
    }
    for (; x < end; x++)
        if (a[x] != b[x])
            take_changed(&scan, x, x);
    if (scan.run_left >= 0)
        add_changed_span(f, y, scan.run_left, scan.run_right);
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
