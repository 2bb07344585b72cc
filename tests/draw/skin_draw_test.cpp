// The skin outline and its ribs, against the library's own lines drawn from
// the outline ring.

#include <gtest/gtest.h>

#include "draw/skin_draw.h"
#include "draw/view.h"
#include "model/skin.h"
#include "support/demo_state.h"

namespace {

struct Pixel {
    int x, y;
};

// The sum is formed in double and the cast drops the fraction toward zero, so -0.7 lands on pixel
// 0, not -1. Results must fit in an int, or the cast is undefined.
Pixel to_pixel(double mx, double my)
{
    return {(int)(view_x + view_scale * mx), (int)(view_y + view_scale * my)};
}

Pixel axis_pixel(const SkinPoint *point)
{
    return to_pixel(point->base_x, point->base_y);
}

Pixel skin_pixel(const SkinPoint *point)
{
    // The base is widened before the offset is added, so the sum is not rounded to float ahead of
    // scaling.
    return to_pixel((double)point->base_x + point->off_x, (double)point->base_y + point->off_y);
}

// The ring's members from outline_head on, one lap.
std::vector<const SkinPoint *> ring_members()
{
    std::vector<const SkinPoint *> members;
    const SkinPoint *point = outline_head;
    // A ring that never leads back to outline_head stops at SKIN_COUNT + 1 members, a size the
    // test's assertion rejects.
    do {
        members.push_back(point);
        point = point->outline_next;
    } while (point != outline_head && members.size() <= SKIN_COUNT);
    return members;
}

// Starting after outline_head and ending with it: each member's rib, then the
// segment back to the member before it.
void draw_expected_skin(BITMAP *bitmap, bool ribs)
{
    std::vector<const SkinPoint *> members = ring_members();
    size_t n = members.size();
    // With n = 3 the pairs (current, previous) are (1,0), (2,1), (0,2): the modulo closes the
    // ring. The order matters because later lines overwrite earlier ones where they cross.
    for (size_t k = 1; k <= n; k++) {
        const SkinPoint *current = members[k % n], *previous = members[k - 1];
        Pixel axis = axis_pixel(current), skin = skin_pixel(current), back = skin_pixel(previous);
        if (ribs)
            line(bitmap, axis.x, axis.y, skin.x, skin.y, COLOUR_BLUE);
        line(bitmap, skin.x, skin.y, back.x, back.y, COLOUR_MAGENTA);
    }
}

TEST(DrawSkin, MatchesTheRingDrawnLineByLine)
{
    struct Row {
        const char *name;
        int w, h;
        bool zoom;  // use the view below instead of the start view
        float scale, view_x, view_y;
        int show_ribs, show_bones;
    };
    // Rows with zoom false ignore their three view values. At zero scale everything falls on pixel
    // (100, 50), where the magenta of the last segment stays.
    const Row rows[] = {
        {"start view, ribs", 320, 200, false, 0, 0, 0, 1, 1},
        {"start view, no ribs", 320, 200, false, 0, 0, 0, 0, 1},
        {"start view, bones hidden", 320, 200, false, 0, 0, 0, 1, 0},
        {"close up at 640x480", 640, 480, true, 55, 40, 180, 1, 1},
        {"close up, no ribs", 640, 480, true, 55, 40, 180, 0, 1},
        {"partly off the bitmap", 320, 200, true, 40, -100, 150, 1, 1},
        {"zero scale: every line on one pixel", 320, 200, true, 0, 100.5f, 50.5f, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset_demo_state(row.w, row.h);
        ASSERT_EQ(ring_members().size(), (size_t)SKIN_COUNT);
        // Set after reset_demo_state, which would otherwise put the start view back.
        if (row.zoom) {
            view_scale = row.scale;
            view_x = row.view_x;
            view_y = row.view_y;
        }
        show_ribs = row.show_ribs;
        // Not passed to draw_expected_skin: the expected picture is the same whether bones are
        // shown or hidden.
        show_bones = row.show_bones;
        BITMAP *expected = create_bitmap(row.w, row.h);
        // create_bitmap leaves the pixels undefined, so the comparison needs a cleared ground.
        clear_bitmap(expected);
        draw_expected_skin(expected, row.show_ribs);

        draw_skin();
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
        if (!row.show_ribs)
            EXPECT_EQ(count_colour(back_buffer, COLOUR_BLUE), 0);
        // Red and green are the bone colours, so draw_skin must leave none of either.
        EXPECT_EQ(count_colour(back_buffer, COLOUR_RED) + count_colour(back_buffer, COLOUR_GREEN), 0);
        destroy_bitmap(expected);
    }
}

}  // namespace
