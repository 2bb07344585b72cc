// The four status lines, against the library's own rendering of the texts
// they should read.

#include <gtest/gtest.h>

#include "control/keyboard.h"
#include "draw/status.h"
#include "draw/view.h"
#include "model/bones.h"
#include "support/demo_state.h"

namespace {

const char *const LABELS[4] = {
    "Vertical retraces since last update: ",
    "Selected bone: ",
    "Connected bone to rotate: ",
    "Angle between two bones: ",
};
const int VALUE_X[4] = {296, 120, 208, 200};

TEST(DrawStatus, ReadsLabelsAndValuesAtTheirPlaces)
{
    struct Row {
        const char *name;
        int updates, selected, side, automatic;
        const char *values[4];  // nullptr: the label stands alone
    };
    const Row rows[] = {
        {"after start-up", 0, 0, 1, 0, {"0", "1", "1", "149.036240"}},
        {"automatic control", 0, 0, 1, 1, {"0", nullptr, "1", nullptr}},
        {"free start of the chain", 0, 0, 0, 0, {"0", "1", "0", "180.000000"}},
        {"negative angle", 0, 1, 0, 0, {"0", "2", "0", "-149.036240"}},
        {"free end of the chain", 0, 3, 1, 0, {"0", "4", "1", "180.000000"}},
        {"three updates", 3, 0, 1, 0, {"3", "1", "1", "149.036240"}},
        {"count running off the edge", -2147483647 - 1, 2, 1, 1, {"-2147483648", nullptr, "1", nullptr}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset_demo_state();
        select_pivot(row.selected, row.side);
        auto_control = row.automatic;
        // A blue ground shows that text is transparent: blanks and the gaps
        // between glyphs leave what was drawn before.
        clear_to_color(back_buffer, COLOUR_BLUE);
        BITMAP *expected = create_bitmap(back_buffer->w, back_buffer->h);
        clear_to_color(expected, COLOUR_BLUE);
        for (int line = 0; line < 4; line++) {
            textout_ex(expected, font, LABELS[line], 0, 14 * line, COLOUR_RED, -1);
            if (row.values[line])
                textout_ex(expected, font, row.values[line], VALUE_X[line], 14 * line, COLOUR_MAGENTA, -1);
        }

        draw_status(row.updates);
        EXPECT_EQ(bitmap_difference(back_buffer, expected), "");
        destroy_bitmap(expected);
    }
}

}  // namespace
