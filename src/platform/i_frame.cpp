// i_frame: drawn spans, changed rows and the rectangles that cover them.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "platform/i_frame.h"

#include <stdint.h>  // uint64_t, for comparing rows eight pixels at a time
#include <string.h>  // memcpy, memset
#ifdef __SSE2__
#include <emmintrin.h>  // 16 bytes compared at once, where the target has SSE2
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
    int row;  // the last row that changed, -1 before the first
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

// The block column x (at least 0) lies in: the last block of a row takes
// every column past it.
static inline int block_of(int x)
{
    int block = x >> I_BLOCK_SHIFT;
    return block < I_ROW_BLOCKS - 1 ? block : I_ROW_BLOCKS - 1;
}

// Compares columns left..right of the scan's row (right of every column
// scanned before in it) and takes what differs there. The row goes by in
// blocks narrower than I_ROW_GAP, each compared whole: a block's changed
// columns all belong to one run, so only its first and its last matter.
static void scan_columns(RowScan *scan, const unsigned char *a, const unsigned char *b, int left, int right)
{
    int x = left, end = right + 1;
#ifdef __SSE2__
    // Most of a drawn block agrees: 64 columns compared at once, the masks
    // of their four blocks of 16 read only where they do not.
    for (; x + 64 <= end; x += 64) {
        __m128i same[4];
        for (int k = 0; k < 4; k++)
            same[k] = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + x + 16 * k)),
                                     _mm_loadu_si128((const __m128i *)(b + x + 16 * k)));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(same[0], same[1]), _mm_and_si128(same[2], same[3]))) ==
            0xffff)
            continue;
        for (int k = 0; k < 4; k++) {
            unsigned changed = ~(unsigned)_mm_movemask_epi8(same[k]) & 0xffff;
            if (changed)
                take_changed(scan, x + 16 * k + __builtin_ctz(changed), x + 16 * k + 31 - __builtin_clz(changed));
        }
    }
    for (; x + 16 <= end; x += 16) {
        unsigned changed = ~(unsigned)_mm_movemask_epi8(
                               _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i *)(a + x)),
                                              _mm_loadu_si128((const __m128i *)(b + x)))) &
                           0xffff;
        if (changed)
            take_changed(scan, x + __builtin_ctz(changed), x + 31 - __builtin_clz(changed));
    }
#endif
    for (; x + 8 <= end; x += 8) {
        uint64_t wa, wb;
        memcpy(&wa, a + x, 8);
        memcpy(&wb, b + x, 8);
        uint64_t changed = wa ^ wb;
        if (changed)
            take_changed(scan, x + __builtin_ctzll(changed) / 8, x + (63 - __builtin_clzll(changed)) / 8);
    }
    for (; x < end; x++)
        if (a[x] != b[x])
            take_changed(scan, x, x);
}

// The row's last run, once every column of it was scanned.
static void finish_row(RowScan *scan)
{
    if (scan->run_left >= 0)
        add_changed_span(scan->f, scan->y, scan->run_left, scan->run_right);
}

// The runs of blocks set in a row's words, left to right, as the columns
// they cover among x0..x1 - 1 (x0 < x1), in runs[k][0]..runs[k][1]; the
// last block of a row runs on to x1 - 1. Returns how many.
static int block_runs(const uint64_t words[I_ROW_WORDS], int x0, int x1, int runs[I_ROW_BLOCKS][2])
{
    int first = block_of(x0), last = block_of(x1 - 1), count = 0;
    for (int w = first >> 6; w <= last >> 6; w++) {
        uint64_t bits = words[w];
        // Only the blocks x0..x1 - 1 lie in.
        if (w == first >> 6)
            bits &= ~(uint64_t)0 << (first & 63);
        if (w == last >> 6)
            bits &= ~(uint64_t)0 >> (63 - (last & 63));
        while (bits) {
            int start = __builtin_ctzll(bits);
            uint64_t unset = ~(bits >> start);
            int length = unset ? __builtin_ctzll(unset) : 64 - start;
            int block = w * 64 + start, end_block = block + length - 1;
            int left = block << I_BLOCK_SHIFT;
            int right = end_block == I_ROW_BLOCKS - 1 ? x1 - 1 : ((end_block + 1) << I_BLOCK_SHIFT) - 1;
            if (left < x0)
                left = x0;
            if (right > x1 - 1)
                right = x1 - 1;
            // A run a few blocks after the last is compared along with it,
            // through the blocks between: cheaper than a run of its own.
            if (count > 0 && left - runs[count - 1][1] - 1 < (I_BLOCK_GAP << I_BLOCK_SHIFT)) {
                runs[count - 1][1] = right;
            } else {
                runs[count][0] = left;
                runs[count][1] = right;
                count++;
            }
            bits = start + length < 64 ? bits & (~(uint64_t)0 << (start + length)) : 0;
        }
    }
    return count;
}

// Row-by-row comparison of the frame with what is shown.
int i_find_changed_rects(BITMAP *frame, BITMAP *shown, ScreenRect *rects)
{
    static const DrawnRows whole = {1};
    ScreenRect all = {0, 0, frame->w, frame->h};
    return i_find_changed_rects_in_rows(frame, shown, &whole, &whole, &all, rects);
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

// The blocks of row y that either record holds, into words; 0 when neither
// holds any.
static int blocks_of_row(const DrawnRows *before, const DrawnRows *now, int y, uint64_t words[I_ROW_WORDS])
{
    uint64_t any = 0;
    for (int w = 0; w < I_ROW_WORDS; w++) {
        words[w] = 0;
        if (y >= before->top && y < before->bottom)
            words[w] |= before->blocks[y][w];
        if (y >= now->top && y < now->bottom)
            words[w] |= now->blocks[y][w];
        any |= words[w];
    }
    return any != 0;
}

// The same comparison over the blocks of two frames' drawing.
int i_find_changed_rects_in_rows(BITMAP *frame, BITMAP *shown, const DrawnRows *before, const DrawnRows *now,
                                 const ScreenRect *area, ScreenRect *rects)
{
    RectFinder finder;
    finder.count = 0;
    finder.row = -1;
    finder.open_count = finder.reached_count = 0;
    int x0 = area->x, x1 = area->x + area->w;
    int top = area->y, bottom = area->y + area->h;
    int whole = before->whole || now->whole;
    if (!whole) {
        // Rows outside both records are left out without a look.
        int drawn_top = 0, drawn_bottom = 0;
        take_in_rows(before, &drawn_top, &drawn_bottom);
        take_in_rows(now, &drawn_top, &drawn_bottom);
        if (drawn_top > top)
            top = drawn_top;
        if (drawn_bottom < bottom)
            bottom = drawn_bottom;
    }
    if (x0 >= x1)
        top = bottom;
    for (int y = top; y < bottom; y++) {
        const unsigned char *a = frame->line[y], *b = shown->line[y];
        RowScan scan = {&finder, y, -1, -1};
        uint64_t words[I_ROW_WORDS];
        int runs[I_ROW_BLOCKS][2];
        if (whole)
            scan_columns(&scan, a, b, x0, x1 - 1);
        else if (blocks_of_row(before, now, y, words))
            for (int k = 0, count = block_runs(words, x0, x1, runs); k < count; k++)
                scan_columns(&scan, a, b, runs[k][0], runs[k][1]);
        finish_row(&scan);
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
        memset(rows->blocks[y], 0, sizeof rows->blocks[y]);
    }
    while (y < rows->top) {
        rows->top--;
        memset(rows->blocks[rows->top], 0, sizeof rows->blocks[rows->top]);
    }
    while (y >= rows->bottom) {
        memset(rows->blocks[rows->bottom], 0, sizeof rows->blocks[rows->bottom]);
        rows->bottom++;
    }
    int first = block_of(left), last = block_of(right);
    for (int block = first; block <= last; block++)
        rows->blocks[y][block >> 6] |= (uint64_t)1 << (block & 63);
}

// The block's bit.
int i_drawn_at(const DrawnRows *rows, int x, int y)
{
    if (rows->whole)
        return 1;
    if (y < rows->top || y >= rows->bottom || x < 0)
        return 0;
    int block = block_of(x);
    return (int)((rows->blocks[y][block >> 6] >> (block & 63)) & 1);
}

// The drawn blocks set to one colour, row by row, in the runs the
// comparison goes through.
void i_clear_drawn(BITMAP *frame, const DrawnRows *rows, int colour)
{
    int top = rows->whole ? 0 : rows->top, bottom = rows->whole ? frame->h : rows->bottom;
    if (bottom > frame->h)
        bottom = frame->h;
    for (int y = top; y < bottom; y++) {
        unsigned char *row = frame->line[y];
        int runs[I_ROW_BLOCKS][2];
        if (rows->whole)
            memset(row, colour, (size_t)frame->w);
        else
            for (int k = 0, count = block_runs(rows->blocks[y], 0, frame->w, runs); k < count; k++)
                memset(row + runs[k][0], colour, (size_t)(runs[k][1] - runs[k][0]) + 1);
    }
}
