// The frame copy: the changed-rectangle finder on row-change patterns, and
// the screen equal to the back buffer after every pass of the main loop.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/demo.h"
#include "draw/view.h"
#include "platform/i_video.h"
#include "support/demo_state.h"

namespace {

// A width that is no multiple of 8 (the row comparison's tail matters), and
// wide enough for runs of changes further apart in a row than a rectangle
// takes in.
const int FINDER_W = 1021, FINDER_H = 40;
// Columns apart that keep two runs of a row in rectangles of their own.
const int APART = I_REQUEST_PIXELS + 64;

// Changed pixels on one row: columns first..last.
struct RowChange {
    int y, first, last;
};

struct FinderCase {
    const char *name;
    std::vector<RowChange> changes;
    // The rectangles expected, when the case pins them down.
    std::vector<ScreenRect> expected;
    // Otherwise: how many, and how many pixels they may cover at most.
    int count;
    long max_area;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const FinderCase &c, std::ostream *out)
{
    *out << c.name;
}

// runs one-pixel runs, gap rows apart, in each of the columns given.
std::vector<RowChange> every_other_row(int from, int runs, int gap, const std::vector<int> &columns = {4})
{
    std::vector<RowChange> changes;
    for (int i = 0; i < runs; i++)
        for (int x : columns)
            changes.push_back({from + i * (gap + 1), x, x});
    return changes;
}

// One more run than there may be rectangles, one row apart: ten pixels
// wide, four to a row, APART columns apart, but for the first two, one
// pixel wide, above each other: joining those two costs the fewest pixels.
std::vector<RowChange> one_narrow_pair()
{
    std::vector<RowChange> changes = {{0, 9, 9}, {2, 9, 9}};
    for (int n = 0; n + 1 < I_MAX_RECTS; n++)
        changes.push_back({4 + n / 4 * 2, n % 4 * APART, n % 4 * APART + 9});
    return changes;
}

std::vector<ScreenRect> one_narrow_pair_joined()
{
    std::vector<ScreenRect> rects = {{9, 0, 1, 3}};
    for (int n = 0; n + 1 < I_MAX_RECTS; n++)
        rects.push_back({n % 4 * APART, 4 + n / 4 * 2, 10, 1});
    return rects;
}

// A line one pixel wide that moves 20 columns each row: a stair of bands
// along it, not one box 800 pixels wide.
std::vector<RowChange> slanted_line()
{
    std::vector<RowChange> changes;
    changes.reserve(FINDER_H);
    for (int y = 0; y < FINDER_H; y++)
        changes.push_back({y, 20 * y, 20 * y});
    return changes;
}

const FinderCase FINDER_CASES[] = {
    {"NoChange", {}, {}, 0, 0},
    {"OneRow", {{5, 3, 9}}, {{3, 5, 7, 1}}, 1, 7},
    {"LastPixelOfTheLastRow",
     {{FINDER_H - 1, FINDER_W - 1, FINDER_W - 1}},
     {{FINDER_W - 1, FINDER_H - 1, 1, 1}},
     1,
     1},
    {"FirstPixelOfTheFirstRow", {{0, 0, 0}}, {{0, 0, 1, 1}}, 1, 1},
    {"ScatteredRows",
     {{2, 10, 12}, {7, 0, 0}, {30, 50, 60}},
     {{10, 2, 3, 1}, {0, 7, 1, 1}, {50, 30, 11, 1}},
     3,
     15},
    {"ConsecutiveRowsOfDifferentWidths", {{10, 5, 5}, {11, 20, 20}, {12, 8, 9}}, {{5, 10, 16, 3}}, 1, 48},
    {"EveryRowOneColumn", every_other_row(0, FINDER_H, 0), {{4, 0, 1, FINDER_H}}, 1, FINDER_H},
    // Runs of a row close together are one; far apart, each has its own
    // rectangle down the rows they change in.
    {"CloseRunsInARow", {{5, 10, 12}, {5, 20, 22}}, {{10, 5, 13, 1}}, 1, 13},
    {"FarRunsDownTheRows",
     every_other_row(3, 5, 0, {0, FINDER_W - 1}),
     {{0, 3, 1, 5}, {FINDER_W - 1, 3, 1, 5}},
     2,
     10},
    {"SlantedLine", slanted_line(), {}, 6, 6 * 121 * 7},
    {"AsManyRunsAsRectangles",
     every_other_row(0, I_MAX_RECTS / 4, 1, {0, APART, 2 * APART, 3 * APART}),
     {},
     I_MAX_RECTS,
     I_MAX_RECTS},
    // Four more runs than rectangles: four joins, each along a row.
    {"MoreRunsThanRectangles",
     every_other_row(0, I_MAX_RECTS / 4 + 1, 1, {0, APART, 2 * APART, 3 * APART}),
     {},
     I_MAX_RECTS,
     I_MAX_RECTS + 4 + 4 * (APART - 1)},
    {"CheapestRunsJoined", one_narrow_pair(), one_narrow_pair_joined(), I_MAX_RECTS, 3 + (I_MAX_RECTS - 1) * 10},
};

class FindChangedRects : public testing::TestWithParam<FinderCase> {
  protected:
    void SetUp() override
    {
        init_library_for_tests();
        shown = create_bitmap(FINDER_W, FINDER_H);
        frame = create_bitmap(FINDER_W, FINDER_H);
        // Not one colour: a finder comparing against a constant would miss.
        for (int y = 0; y < FINDER_H; y++)
            for (int x = 0; x < FINDER_W; x++)
                putpixel(shown, x, y, (x * 7 + y * 3) % 16);
        blit(shown, frame, 0, 0, 0, 0, FINDER_W, FINDER_H);
    }

    void TearDown() override
    {
        destroy_bitmap(shown);
        destroy_bitmap(frame);
    }

    BITMAP *shown = nullptr, *frame = nullptr;
};

bool covered(const std::vector<ScreenRect> &rects, int x, int y)
{
    for (const ScreenRect &r : rects)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
            return true;
    return false;
}

TEST_P(FindChangedRects, CoverEveryChangeWithFewRectangles)
{
    const FinderCase &c = GetParam();
    for (const RowChange &change : c.changes)
        for (int x = change.first; x <= change.last; x++)
            putpixel(frame, x, change.y, (getpixel(shown, x, change.y) + 1) % 16);

    ScreenRect found[I_MAX_RECTS];
    int count = i_find_changed_rects(frame, shown, found);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, I_MAX_RECTS);
    std::vector<ScreenRect> rects(found, found + count);

    long area = 0;
    for (size_t i = 0; i < rects.size(); i++) {
        const ScreenRect &r = rects[i];
        SCOPED_TRACE("rectangle " + std::to_string(i));
        EXPECT_GE(r.w, 1);
        EXPECT_GE(r.h, 1);
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, FINDER_W);
        EXPECT_LE(r.y + r.h, FINDER_H);
        if (i > 0)
            EXPECT_GE(r.y, rects[i - 1].y) << "begun out of order";
        area += (long)r.w * r.h;
    }
    for (int y = 0; y < FINDER_H; y++)
        for (int x = 0; x < FINDER_W; x++)
            if (getpixel(frame, x, y) != getpixel(shown, x, y))
                EXPECT_TRUE(covered(rects, x, y)) << "(" << x << "," << y << ") not covered";

    EXPECT_EQ(count, c.count);
    EXPECT_LE(area, c.max_area);
    if (!c.expected.empty()) {
        ASSERT_EQ(rects.size(), c.expected.size());
        for (size_t i = 0; i < rects.size(); i++) {
            const ScreenRect &r = rects[i], &e = c.expected[i];
            EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({e.x, e.y, e.w, e.h}))
                << "rectangle " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RowPatterns, FindChangedRects, testing::ValuesIn(FINDER_CASES),
                         [](const testing::TestParamInfo<FinderCase> &info) { return info.param.name; });

// Within drawn spans: a change outside them is left out, a span past the
// frame's edge is cut there, and the whole frame gives what the plain
// comparison gives.
TEST_F(FindChangedRects, RowsLookOnlyWithinTheirSpans)
{
    for (int y : {3, 4})
        for (int x : {1, FINDER_W - 2})
            putpixel(frame, x, y, (getpixel(shown, x, y) + 1) % 16);
    ScreenRect found[I_MAX_RECTS];
    auto as_list = [](const ScreenRect &r) { return std::vector<int>({r.x, r.y, r.w, r.h}); };
    static DrawnRows before, now, whole;
    const ScreenRect all = {0, 0, FINDER_W, FINDER_H};
    i_forget_drawn(&before);
    i_forget_drawn(&now);
    i_note_drawn_whole(&whole);

    EXPECT_EQ(i_find_changed_rects_in_rows(frame, shown, &before, &now, &all, found), 0) << "nothing drawn";
    i_note_drawn(&before, 3, 0, 10);
    ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &before, &now, &all, found), 1);
    EXPECT_EQ(as_list(found[0]), std::vector<int>({1, 3, 1, 1}));
    // This frame's span on the row below, running past the right edge.
    i_note_drawn(&now, 4, FINDER_W - 5, FINDER_W + 20);
    ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &before, &now, &all, found), 2);
    EXPECT_EQ(as_list(found[0]), std::vector<int>({1, 3, 1, 1}));
    EXPECT_EQ(as_list(found[1]), std::vector<int>({FINDER_W - 2, 4, 1, 1}));
    ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &whole, &now, &all, found), 2);
    EXPECT_EQ(as_list(found[0]), std::vector<int>({1, 3, 1, 2}));
    EXPECT_EQ(as_list(found[1]), std::vector<int>({FINDER_W - 2, 3, 1, 2}));
    // An area cuts both: the left half sees only the left changes, and a
    // whole record there no more than its columns.
    const ScreenRect left = {0, 0, FINDER_W / 2, FINDER_H};
    ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &whole, &now, &left, found), 1);
    EXPECT_EQ(as_list(found[0]), std::vector<int>({1, 3, 1, 2}));
    const ScreenRect right_below = {FINDER_W / 2, 4, FINDER_W / 2, 1};
    ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &before, &now, &right_below, found), 1);
    EXPECT_EQ(as_list(found[0]), std::vector<int>({FINDER_W - 2, 4, 1, 1}));
}

// A frame wider than the blocks a row keeps: a note past them holds the
// rest of the row, and a change there is found wherever it lies.
TEST(DrawnBlocks, TheLastBlockRunsOnToTheRowsEnd)
{
    init_library_for_tests();
    const int wide = (I_ROW_BLOCKS << I_BLOCK_SHIFT) + 900;
    BITMAP *shown = create_bitmap(wide, 2), *frame = create_bitmap(wide, 2);
    clear_bitmap(shown);
    clear_bitmap(frame);
    putpixel(frame, wide - 1, 1, 5);
    static DrawnRows before, now;
    i_forget_drawn(&before);
    i_forget_drawn(&now);
    i_note_drawn(&now, 1, wide - 300, wide - 200);
    EXPECT_TRUE(i_drawn_at(&now, wide - 1, 1));
    EXPECT_TRUE(i_drawn_at(&now, (I_ROW_BLOCKS - 1) << I_BLOCK_SHIFT, 1));
    EXPECT_FALSE(i_drawn_at(&now, ((I_ROW_BLOCKS - 1) << I_BLOCK_SHIFT) - 1, 1));
    EXPECT_FALSE(i_drawn_at(&now, wide - 1, 0));
    const ScreenRect all = {0, 0, wide, 2};
    ScreenRect found[I_MAX_RECTS];
    ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &before, &now, &all, found), 1);
    EXPECT_EQ(std::vector<int>({found[0].x, found[0].y, found[0].w, found[0].h}),
              std::vector<int>({wide - 1, 1, 1, 1}));
    i_clear_drawn(frame, &now, 0);
    EXPECT_EQ(getpixel(frame, wide - 1, 1), 0);
    destroy_bitmap(shown);
    destroy_bitmap(frame);
}

// Random spans, random changes within them: always the whole frame's
// rectangles, and a clear of the spans touches their blocks and the short
// gaps between them alone.
TEST_F(FindChangedRects, SpansGiveTheWholeFramesRectangles)
{
    static DrawnRows before, now;
    const ScreenRect all = {0, 0, FINDER_W, FINDER_H};
    unsigned seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % (unsigned)n);
    };
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        blit(shown, frame, 0, 0, 0, 0, FINDER_W, FINDER_H);
        i_forget_drawn(&before);
        i_forget_drawn(&now);
        for (DrawnRows *rows : {&before, &now})
            for (int n = next(30); n > 0; n--) {
                int y = next(FINDER_H), left = next(FINDER_W), right = left + next(FINDER_W);
                i_note_drawn(rows, y, left, right);
                // Changes anywhere within the span, as a frame's drawing makes them.
                for (int k = next(4); k > 0; k--) {
                    int x = left + next(right - left + 1);
                    if (x < FINDER_W)
                        putpixel(frame, x, y, (getpixel(shown, x, y) + 1 + next(15)) % 16);
                }
            }
        ScreenRect whole_rects[I_MAX_RECTS], span_rects[I_MAX_RECTS];
        int count = i_find_changed_rects(frame, shown, whole_rects);
        ASSERT_EQ(i_find_changed_rects_in_rows(frame, shown, &before, &now, &all, span_rects), count);
        for (int i = 0; i < count; i++) {
            const ScreenRect &w = whole_rects[i], &r = span_rects[i];
            EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({w.x, w.y, w.w, w.h}));
        }
        // Cleared where noted and between noted blocks under I_BLOCK_GAP
        // blocks apart, the frame differs from a copy so cleared by hand
        // nowhere.
        BITMAP *by_hand = create_bitmap(FINDER_W, FINDER_H);
        blit(frame, by_hand, 0, 0, 0, 0, FINDER_W, FINDER_H);
        const int gap = I_BLOCK_GAP << I_BLOCK_SHIFT;
        for (int y = 0; y < FINDER_H; y++)
            for (int x = 0, last = -1; x < FINDER_W; x++)
                if (i_drawn_at(&before, x, y)) {
                    for (int between = last >= 0 && x - last - 1 < gap ? last + 1 : x; between <= x; between++)
                        putpixel(by_hand, between, y, 0);
                    last = x;
                }
        i_clear_drawn(frame, &before, 0);
        EXPECT_EQ(bitmap_difference(frame, by_hand), "");
        destroy_bitmap(by_hand);
    }
}

// -- one pass after another ----------------------------------------------------

// One pass: the ticks the counter moves by, the keys held meanwhile, and a
// change made to the view by hand before it.
struct PassStep {
    const char *name;
    int ticks;
    std::vector<int> keys;
    float zoom;  // view_scale is multiplied by this first
};

const PassStep PASS_STEPS[] = {
    {"first pass, over whatever the screen held", 1, {}, 1},
    {"neither changes", 1, {}, 1},
    {"only the status line (two updates)", 2, {}, 1},
    {"only the figure (zoom, two updates again)", 2, {KEY_PLUS_PAD}, 1},
    {"both (a turn)", 1, {KEY_PGDN}, 1},
    {"F2: bones hidden", 1, {KEY_F2}, 1},
    {"F3: ribs hidden", 1, {KEY_F3}, 1},
    {"F2 and F3 again: everything back", 1, {KEY_F2, KEY_F3}, 1},
    {"a zoom that fills the screen", 1, {}, 40},
    {"the same zoom, a turn", 3, {KEY_PGDN}, 1},
    {"back out", 1, {}, 1.0f / 40},
};

// What the screen held when the wait began, against the frame drawn: the
// frame is sent before the wait, not after it.
std::string shown_before_wait;

void look_before_wait()
{
    shown_before_wait = bitmap_difference(screen, back_buffer);
}

TEST(ShowFrame, ScreenEqualsTheBackBufferAfterEveryPass)
{
    const std::pair<int, int> sizes[] = {{320, 200}, {640, 480}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        reset_demo_state(w, h);
        FakeScreen fake(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                putpixel(screen, x, y, (x ^ y) & 0xff);
        FakeScreen::on_vsync = look_before_wait;
        retrace_count = 100;
        last_tick = retrace_count;
        for (const PassStep &step : PASS_STEPS) {
            SCOPED_TRACE(step.name);
            view_scale *= step.zoom;
            retrace_count += step.ticks;
            shown_before_wait = "no wait";
            {
                HeldKeys held(step.keys);
                ASSERT_EQ(run_pass(), 1);
            }
            EXPECT_EQ(shown_before_wait, "");
            EXPECT_EQ(bitmap_difference(screen, back_buffer), "");
        }
        FakeScreen::on_vsync = nullptr;
        retrace_count = 0;
    }
}

}  // namespace
