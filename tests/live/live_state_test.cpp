// The viewer's start view: in every pane the start figure sits in the middle
// of the room below the label, at about half the size that would fill it.

#include <gtest/gtest.h>

#include <string>

#include "compare/skinning.h"
#include "draw/view.h"
#include "live/live_state.h"
#include "live/options.h"
#include "live/viewer.h"
#include "support/cell_contents.h"
#include "support/demo_state.h"

namespace {

struct Size {
    int w, h;
};

const Size SIZES[] = {
    {LIVE_DEFAULT_W, LIVE_DEFAULT_H},
    {LIVE_MIN_W, LIVE_MIN_H},
    {1920, 1080},
    {700, 1400},  // panes taller than wide
};

// The frame as the viewer draws it, each pane's contents and room.
struct Pane {
    CellContents contents;
    FoundBox room;
};

Pane drawn_pane(int pane)
{
    clear_to_color(back_buffer, COLOUR_WHITE);
    draw_live_frame();
    int x, y, w, h;
    live_pane_rect(pane, back_buffer->w, back_buffer->h, &x, &y, &w, &h);
    return {cell_contents(back_buffer, x, y, w, h), cell_room(w, h)};
}

// Inside the room, below the label, one pixel given for the view's rounding.
void expect_in_room(const Pane &pane)
{
    const FoundBox &figure = pane.contents.figure, &room = pane.room;
    ASSERT_FALSE(figure.empty());
    EXPECT_GE(figure.x0, room.x0 - 1);
    EXPECT_GE(figure.y0, room.y0 - 1);
    EXPECT_LE(figure.x1, room.x1 + 1);
    EXPECT_LE(figure.y1, room.y1 + 1);
    EXPECT_GT(figure.y0, pane.contents.label.y1);
}

TEST(LiveStart, EveryPaneShowsTheFigureInTheMiddleOfItsRoom)
{
    for (const Size &size : SIZES) {
        reset_demo_state(size.w, size.h);
        init_viewer();
        for (int m = 0; m < METHOD_COUNT; m++) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " " + method_names[m]);
            Pane pane = drawn_pane(m);
            expect_in_room(pane);
            const FoundBox &figure = pane.contents.figure, &room = pane.room;
            EXPECT_NEAR(figure.x0 + figure.x1, room.x0 + room.x1, 3);
            EXPECT_NEAR(figure.y0 + figure.y1, room.y0 + room.y1, 3);
            // Half the size that fills the room one way: room to bend.
            double share_w = (double)(figure.x1 - figure.x0) / (room.x1 - room.x0);
            double share_h = (double)(figure.y1 - figure.y0) / (room.y1 - room.y0);
            EXPECT_NEAR(std::max(share_w, share_h), 0.5, 0.02);
        }
    }
}

}  // namespace
