// The view: its start values, the mapping to pixels, lines pixel for pixel
// as the library draws them however far their ends reach, and the bone lines.

#include <gtest/gtest.h>
#include <math.h>

#include <random>

#include "draw/view.h"
#include "model/bones.h"
#include "support/demo_state.h"

namespace {

struct PixelEnds {
    int x1, y1, x2, y2;
};

// The joints of the figure as it starts, in chain order.
const double START_JOINTS[BONE_COUNT + 1][2] = {{0, 0}, {3, 3}, {7, 4}, {9, 3}, {10, 1}};

// The chain as the library draws it from the given end pixels, the bone at
// `selected` green.
void draw_expected_chain(BITMAP *bitmap, const PixelEnds (&ends)[BONE_COUNT], int selected)
{
    for (int i = 0; i < BONE_COUNT; i++)
        line(bitmap, ends[i].x1, ends[i].y1, ends[i].x2, ends[i].y2, i == selected ? COLOUR_GREEN : COLOUR_RED);
}

TEST(InitView, FitsTheFigureToTheMode)
{
    struct Row {
        int w, h;
        float scale, x, y;
    };
    const Row rows[] = {
        {320, 200, 16.842106f, 94.117645f, 58.823528f},
        {640, 480, 33.684212f, 188.23529f, 141.17647f},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
        reset_demo_state(row.w, row.h);
        FakeScreen fake(row.w, row.h);
        view_scale = view_x = view_y = 0;
        init_view();
        EXPECT_EQ(view_scale, row.scale);
        EXPECT_EQ(view_x, row.x);
        EXPECT_EQ(view_y, row.y);
    }
}

// A 100x30 back_buffer cut out of a larger bitmap: whatever is written outside
// it lands in the frame around it, where the tests can see it.
class SmallSurface : public testing::Test {
  protected:
    static const int W = 100, H = 30, BORDER = 16;

    void SetUp() override
    {
        reset_demo_state();
        frame = create_bitmap(W + 2 * BORDER, H + 2 * BORDER);
        clear_bitmap(frame);
        saved_buffer = back_buffer;
        back_buffer = create_sub_bitmap(frame, BORDER, BORDER, W, H);
        expected = create_bitmap(W, H);
        clear_bitmap(expected);
    }

    void TearDown() override
    {
        destroy_bitmap(back_buffer);
        back_buffer = saved_buffer;
        destroy_bitmap(frame);
        destroy_bitmap(expected);
    }

    void set_view(float scale, float x, float y)
    {
        view_scale = scale;
        view_x = x;
        view_y = y;
    }

    // Pixels written in the frame around back_buffer.
    int pixels_outside() const
    {
        int written = 0;
        for (int y = 0; y < frame->h; y++)
            for (int x = 0; x < frame->w; x++) {
                bool inside = x >= BORDER && x < BORDER + W && y >= BORDER && y < BORDER + H;
                if (!inside && getpixel(frame, x, y) != 0)
                    written++;
            }
        return written;
    }

    BITMAP *frame = nullptr;
    BITMAP *saved_buffer = nullptr;
    BITMAP *expected = nullptr;
};

TEST_F(SmallSurface, PixelCoordinatesTruncateTowardZero)
{
    struct Row {
        const char *name;
        float scale, view_x, view_y;
        double mx, my;
        int column, row;  // -1: lands off the surface
    };
    const Row rows[] = {
        {"-0.7 goes to column 0", 1, 0, 1, -0.7, 0, 0, 1},
        {"-1.2 goes to column -1", 1, 0, 1, -1.2, 0, -1, 1},
        {"93.9 goes to column 93", 1, -60, 1, 153.9, 0, 93, 1},
        {"-0.7 goes to row 0", 1, 5, 0, 0, -0.7, 5, 0},
        {"-1.2 goes to row -1", 1, 5, 0, 0, -1.2, 5, -1},
        {"through scale and origin, -0.7", 2, 0.5f, 3, -0.6, 0, 0, 3},
        {"through scale and origin, 93.9", 2, 0.5f, 3, 46.7, 0, 93, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        clear_bitmap(frame);
        set_view(row.scale, row.view_x, row.view_y);
        draw_model_line(row.mx, row.my, row.mx, row.my, COLOUR_BLUE);
        std::vector<std::pair<int, int>> want;
        if (row.column >= 0 && row.row >= 0)
            want.emplace_back(row.column, row.row);
        EXPECT_EQ(pixels_of_colour(back_buffer, COLOUR_BLUE), want);
        EXPECT_EQ(pixels_outside(), 0);
    }
}

// Pixel coordinates far beyond the int range, from an extreme zoom or origin:
// the part of the segment over the surface is still drawn, and nothing else.
// A segment with an end that is not a finite number is left out.
TEST_F(SmallSurface, ExtremeViewsDrawTheVisiblePartOfTheSegment)
{
    struct Row {
        const char *name;
        float scale, view_x, view_y;
        double x1, y1, x2, y2;
        bool visible;
        PixelEnds ends;  // the same line with ends just past the surface
    };
    const Row rows[] = {
        {"row 2e12 units wide", 1, 0, 0, -1e12, 5, 1e12, 5, true, {-200, 5, 300, 5}},
        {"zoom 1e30, to the right", 1e30f, 10, 10, 0, 0, 1, 0, true, {10, 10, 300, 10}},
        {"zoom -1e30, to the left", -1e30f, 10, 10, 0, 0, 1, 0, true, {10, 10, -200, 10}},
        {"zoom 1e30, diagonal", 1e30f, 10, 10, 0, 0, 1, 1, true, {10, 10, 300, 300}},
        {"zoom -1e30, diagonal", -1e30f, 50, 20, 0, 0, 1, 1, true, {50, 20, -250, -280}},
        {"zoom 1e30, across", 1e30f, 10, 10, -1, 0, 1, 0, true, {-200, 10, 300, 10}},
        {"zoom 1e30, below", 1e30f, 10, 10, 0, 1, 1, 1, false, {}},
        {"origin at -1e30, zoom 1e30", 1e30f, -1e30f, 3, 0, 0, 2, 0, true, {-200, 3, 300, 3}},
        {"origin past int range, across", 1, -3e9f, 4, 0, 0, 6e9, 0, true, {-200, 4, 300, 4}},
        {"origin past int range, away", 1, 3e9f, 4, 0, 0, 1, 0, false, {}},
        {"column 2e20 tall", 1, 7, -1e20f, 0, 0, 0, 2e20, true, {7, -200, 7, 300}},
        {"1e300 both ways", 1, 0, 0, -1e300, -1e300, 1e300, 1e300, true, {-200, -200, 300, 300}},
        {"just past the int range", 1, 0, 0, -2147483649.0, 3, 2147483648.0, 27, true, {-200, 15, 300, 15}},
        {"2^62 steep", 1, 0, 0, 3, -4.6e18, 98, 4.6e18, true, {50, -200, 50, 300}},
        {"not a number", 1, 0, 0, NAN, 5, 50, 5, false, {}},
        {"scale not a number", NAN, 10, 10, 0, 0, 1, 1, false, {}},
        {"origin not a number", 1, NAN, 10, 0, 0, 1, 1, false, {}},
        {"infinite end", 1, 0, 0, 50, 5, INFINITY, 5, false, {}},
        {"infinite scale", INFINITY, 10, 10, 0, 0, 1, 1, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        clear_bitmap(frame);
        clear_bitmap(expected);
        set_view(row.scale, row.view_x, row.view_y);
        draw_model_line(row.x1, row.y1, row.x2, row.y2, COLOUR_MAGENTA);
        if (row.visible)
            line(expected, row.ends.x1, row.ends.y1, row.ends.x2, row.ends.y2, COLOUR_MAGENTA);
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
        EXPECT_EQ(pixels_outside(), 0);
    }
}

// Ends in whole pixels (a view of scale 1 at the origin): the surface gets
// exactly the pixels that the library's line() gives for the same ends.
TEST_F(SmallSurface, LinesArePixelForPixelTheLibrarys)
{
    struct Row {
        const char *name;
        int x1, y1, x2, y2;
    };
    // W = 100, H = 30.
    const Row rows[] = {
        {"one pixel", 4, 5, 4, 5},
        {"one pixel off the surface", -1, 5, -1, 5},
        {"row across and beyond", -50, 7, 180, 7},
        {"column across and beyond", 9, -40, 9, 90},
        {"diagonal", 0, 0, 29, 29},
        {"tie at every other step, forward", 0, 0, 40, 20},
        {"tie at every other step, backward", 40, 20, 0, 0},
        {"steep, ties", 3, 0, 5, 29},
        {"steep, ties, backward", 5, 29, 3, 0},
        {"equal extents, down to the left", 60, 2, 40, 22},
        {"through the top left corner pixel only", -5, 5, 5, -5},
        {"misses the top left corner", -6, 5, 5, -6},
        {"through the bottom right corner", 95, 34, 104, 25},
        {"enters from above, leaves through the side", 80, -40, 120, 40},
        {"far left to far right, shallow", -100000, -3, 100000, 33},
        {"far up to far down, steep", 37, -100000, 62, 100000},
        {"far end passes just above", -1000000, -1000, 1000000, 999},
        {"far end on the surface's row", 50, 15, 4000000, 16},
        {"both ends far, crossing", -3000000, 2000000, 3000000, -1999990},
        {"both ends far, crossing, backward", 3000000, -1999990, -3000000, 2000000},
    };
    set_view(1, 0, 0);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        clear_bitmap(frame);
        clear_bitmap(expected);
        draw_model_line(row.x1, row.y1, row.x2, row.y2, COLOUR_BLUE);
        line(expected, row.x1, row.y1, row.x2, row.y2, COLOUR_BLUE);
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
        EXPECT_EQ(pixels_outside(), 0);
    }
}

// Where the noted blocks differ from the drawn pixels in the frame around
// back_buffer (the record is in its coordinates): every block of 16
// columns of a row that holds a drawn pixel must be noted, and none else.
// Empty when they agree.
std::string blocks_difference(const DrawnRows &rows, BITMAP *frame)
{
    const int block = 1 << I_BLOCK_SHIFT;
    for (int y = 0; y < frame->h; y++)
        for (int x0 = 0; x0 < frame->w; x0 += block) {
            bool drawn = false;
            for (int x = x0; x < x0 + block && x < frame->w; x++)
                drawn = drawn || getpixel(frame, x, y) != 0;
            if (drawn != (i_drawn_at(&rows, x0, y) != 0))
                return "row " + std::to_string(y) + ", columns from " + std::to_string(x0) + ": " +
                       (drawn ? "drawn, not noted" : "noted, not drawn");
        }
    return "";
}

// Random lines through a point on or near the surface, with ends out to a
// reach that the library can still walk quickly; each also drawn backward.
// Each notes exactly the blocks of the rows it draws on.
TEST_F(SmallSurface, RandomLinesArePixelForPixelTheLibrarys)
{
    static DrawnRows noted;
    struct Band {
        double reach;
        int count;
    };
    const Band bands[] = {{150, 3000}, {20000, 1000}, {400000, 150}};
    std::mt19937 random(20261222);
    std::uniform_real_distribution<double> across(-20, W + 20), down(-20, H + 20), turn(0, 2 * M_PI);
    set_view(1, 0, 0);
    for (const Band &band : bands) {
        std::uniform_real_distribution<double> distance(0, band.reach);
        int mismatched = 0;
        for (int i = 0; i < band.count; i++) {
            double cx = across(random), cy = down(random), a = turn(random);
            double d1 = distance(random), d2 = distance(random);
            int x1 = (int)(cx + d1 * cos(a)), y1 = (int)(cy + d1 * sin(a));
            int x2 = (int)(cx - d2 * cos(a)), y2 = (int)(cy - d2 * sin(a));
            for (int reversed = 0; reversed < 2; reversed++) {
                clear_bitmap(frame);
                clear_bitmap(expected);
                if (reversed) {
                    std::swap(x1, x2);
                    std::swap(y1, y2);
                }
                i_forget_drawn(&noted);
                drawn_rows = &noted;
                draw_model_line(x1, y1, x2, y2, COLOUR_BLUE);
                drawn_rows = nullptr;
                line(expected, x1, y1, x2, y2, COLOUR_BLUE);
                std::string difference = bitmap_difference(back_buffer, expected);
                std::string spans = blocks_difference(noted, frame);
                if ((!difference.empty() || pixels_outside() != 0 || !spans.empty()) && mismatched++ < 5)
                    ADD_FAILURE() << "reach " << band.reach << ": (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                  << ") " << difference << ", " << pixels_outside() << " pixels outside; "
                                  << spans;
            }
        }
        EXPECT_EQ(mismatched, 0) << "reach " << band.reach;
    }
}

// The end joint is x + dx formed in double: with x = 2^24 a float sum would
// drop the 1 and the bone would end a pixel short.
TEST_F(SmallSurface, EndJointSumIsNotRoundedToFloat)
{
    bone_table[0].x = bone_table[0].y = 16777216.0f;
    bone_table[0].dx = bone_table[0].dy = 1.0f;
    set_view(1, -16777166.0f, -16777196.0f);  // bones 1..3 land far off the surface
    draw_bones();
    EXPECT_EQ(pixels_of_colour(back_buffer, COLOUR_GREEN), (std::vector<std::pair<int, int>>{{50, 20}, {51, 21}}));
    EXPECT_EQ(count_colour(back_buffer, COLOUR_RED), 0);
}

class DrawBones : public testing::Test {
  protected:
    void SetUp() override
    {
        reset_demo_state();
        expected = create_bitmap(back_buffer->w, back_buffer->h);
        clear_bitmap(expected);
    }
    void TearDown() override
    {
        destroy_bitmap(expected);
    }

    BITMAP *expected = nullptr;
};

// The start figure at 320x200, with each bone in turn selected.
TEST_F(DrawBones, StartFigureWithEachSelection)
{
    const PixelEnds ends[BONE_COUNT] = {
        {94, 58, 144, 109}, {144, 109, 212, 126}, {212, 126, 245, 109}, {245, 109, 262, 75}};
    for (int selected = 0; selected < BONE_COUNT; selected++) {
        SCOPED_TRACE("bone " + std::to_string(selected) + " selected");
        clear_bitmap(back_buffer);
        clear_bitmap(expected);
        select_bone(selected);
        draw_bones();
        draw_expected_chain(expected, ends, selected);
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
    }
}

TEST_F(DrawBones, ZeroScaleDrawsEveryBoneOnTheOriginPixel)
{
    struct Row {
        float view_x, view_y;
        int selected;
        int x, y;  // x -1: off the bitmap
        int colour;
    };
    // The last bone is drawn last, so its colour is the one that stays.
    const Row rows[] = {
        {94.117645f, 58.823528f, 0, 94, 58, COLOUR_RED},
        {94.117645f, 58.823528f, 3, 94, 58, COLOUR_GREEN},
        {-0.5f, 10.9f, 1, 0, 10, COLOUR_RED},
        {5.99f, -0.99f, 2, 5, 0, COLOUR_RED},
        {-1.5f, 3, 0, -1, 3, COLOUR_RED},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("origin " + std::to_string(row.view_x) + "," + std::to_string(row.view_y));
        clear_bitmap(back_buffer);
        clear_bitmap(expected);
        view_scale = 0;
        view_x = row.view_x;
        view_y = row.view_y;
        select_bone(row.selected);
        draw_bones();
        if (row.x >= 0)
            putpixel(expected, row.x, row.y, row.colour);
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
    }
}

// Zoomed in about a joint, the bones reach far off the bitmap and are still
// the library's lines for their truncated ends.
TEST_F(DrawBones, DeepZoomAboutAJointDrawsTheLibrarysLines)
{
    const float scales[] = {5300, 30000, 120000};
    for (float scale : scales) {
        for (int joint = 1; joint < BONE_COUNT; joint++) {
            SCOPED_TRACE("scale " + std::to_string(scale) + " about joint " + std::to_string(joint));
            clear_bitmap(back_buffer);
            clear_bitmap(expected);
            view_scale = scale;
            view_x = (float)(160.3 - scale * START_JOINTS[joint][0]);
            view_y = (float)(100.6 - scale * START_JOINTS[joint][1]);
            draw_bones();
            PixelEnds ends[BONE_COUNT];
            for (int i = 0; i < BONE_COUNT; i++)
                ends[i] = {(int)(view_x + (double)scale * START_JOINTS[i][0]),
                           (int)(view_y + (double)scale * START_JOINTS[i][1]),
                           (int)(view_x + (double)scale * START_JOINTS[i + 1][0]),
                           (int)(view_y + (double)scale * START_JOINTS[i + 1][1])};
            draw_expected_chain(expected, ends, 0);
            EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
        }
    }
}

// With whole-pixel joints the ends of a negative-scale picture are those of
// the positive one reflected through the origin pixel.
TEST_F(DrawBones, NegativeScaleTurnsThePictureAboutTheOrigin)
{
    struct Row {
        float scale, view_x, view_y;
    };
    const Row rows[] = {{10, 160, 100}, {5, 100, 150}, {16, 200, 60}};
    for (const Row &row : rows) {
        SCOPED_TRACE("scale -" + std::to_string(row.scale));
        clear_bitmap(back_buffer);
        clear_bitmap(expected);
        view_scale = -row.scale;
        view_x = row.view_x;
        view_y = row.view_y;
        draw_bones();
        PixelEnds ends[BONE_COUNT];
        int cx = (int)row.view_x, cy = (int)row.view_y;
        for (int i = 0; i < BONE_COUNT; i++) {
            int upright[4] = {
                cx + (int)(row.scale * START_JOINTS[i][0]), cy + (int)(row.scale * START_JOINTS[i][1]),
                cx + (int)(row.scale * START_JOINTS[i + 1][0]), cy + (int)(row.scale * START_JOINTS[i + 1][1])};
            ends[i] = {2 * cx - upright[0], 2 * cy - upright[1], 2 * cx - upright[2], 2 * cy - upright[3]};
        }
        draw_expected_chain(expected, ends, 0);
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
    }
}

// A box takes in the blocks of 16 columns from its first column's to its
// last one's, also where the last is a block's first column, and no rows
// or blocks past it; in a sub-bitmap, in its parent's columns.
TEST(NoteDrawnBox, NotesTheBlocksFromItsFirstColumnToItsLast)
{
    init_library_for_tests();
    static DrawnRows noted;
    BITMAP *parent = create_bitmap_ex(8, 120, 20);
    BITMAP *sub = create_sub_bitmap(parent, 5, 2, 100, 10);
    struct Box {
        BITMAP *bitmap;
        int x, w;
        int first_block, last_block;  // of the parent's columns
    };
    const Box boxes[] = {
        {parent, 20, 13, 1, 2},  // columns 20..32: 32 begins block 2
        {parent, 20, 12, 1, 1},  // 20..31: ends on block 1's last column
        {parent, 31, 2, 1, 2},  {parent, 32, 1, 2, 2},
        {parent, 16, 16, 1, 1}, {sub, 27, 1, 2, 2},  // column 32 of the parent
        {sub, 0, 11, 0, 0},                          // 5..15
        {sub, 0, 12, 0, 1},                          // 5..16
    };
    for (const Box &box : boxes) {
        i_forget_drawn(&noted);
        drawn_rows = &noted;
        note_drawn_box(box.bitmap, box.x, 3, box.w, 2);
        drawn_rows = nullptr;
        int top = 3 + box.bitmap->y_ofs;
        for (int y = 0; y < parent->h; y++)
            for (int block = 0; block < 8; block++) {
                bool inside = y >= top && y < top + 2 && block >= box.first_block && block <= box.last_block;
                EXPECT_EQ(i_drawn_at(&noted, block << I_BLOCK_SHIFT, y) != 0, inside)
                    << "box at " << box.x << ", " << box.w << " wide"
                    << (box.bitmap == sub ? " in the sub-bitmap" : "") << ": row " << y << ", block " << block;
            }
    }
    destroy_bitmap(sub);
    destroy_bitmap(parent);
}

}  // namespace
