// The contact sheet: the rows it picks, what each cell shows, and the demo's
// drawing state left as it was.

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <algorithm>

#include "geometry/measures.h"
#include "compare/poses.h"
#include "skinning/placement.h"
#include "compare/sheet.h"
#include "skinning/skinning.h"
#include "draw/skin_draw.h"
#include "draw/view.h"
#include "figure/figure.h"
#include "mesh/mesh_fill.h"
#include "support/cell_contents.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

// Pixels of a colour inside one cell of the sheet.
int count_in_cell(BITMAP *sheet, int row, int column, int colour)
{
    int found = 0;
    for (int y = row * SHEET_CELL_H; y < (row + 1) * SHEET_CELL_H; y++)
        for (int x = column * SHEET_CELL_W; x < (column + 1) * SHEET_CELL_W; x++)
            found += getpixel(sheet, x, y) == colour;
    return found;
}

TEST(Sheet, EveryCellShowsItsFigureAndMarksItsCrossings)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(figure);
    std::vector<const Pose *> rows = pick_sheet_poses(poses, SHEET_JOINT, figure->limit);
    ASSERT_EQ(rows.size(), (size_t)SHEET_ROWS);
    double bends[SHEET_ROWS];
    sheet_row_bends(figure->limit, bends);
    for (int r = 0; r < SHEET_ROWS; r++) {
        ASSERT_NE(rows[r], nullptr);
        // Sweep steps are 1.40625 degrees apart, so one lies within half of it.
        EXPECT_NEAR(SHEET_BEND_SIGN * joint_bend(pose_angle(*rows[r], SHEET_JOINT)), bends[r], 0.71)
            << "row " << r;
    }

    BITMAP *buffer = back_buffer;
    float scale = view_scale;
    Outline before = current_outline(*figure);
    BITMAP *sheet = draw_sheet(rows, bind, SHEET_JOINT, FILL_NONE, sheet_methods, SHEET_COLUMNS);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->w, SHEET_COLUMNS * SHEET_CELL_W);
    EXPECT_EQ(sheet->h, SHEET_ROWS * SHEET_CELL_H);
    EXPECT_EQ(back_buffer, buffer);
    EXPECT_EQ(view_scale, scale);
    Outline after = current_outline(*figure);
    for (size_t i = 0; i < before.size(); i++)
        ASSERT_TRUE(before[i].x() == after[i].x() && before[i].y() == after[i].y()) << "skin point " << i;

    int marked = 0;
    for (int r = 0; r < SHEET_ROWS; r++)
        for (int m = 0; m < SHEET_COLUMNS; m++) {
            SCOPED_TRACE("row " + std::to_string(r) + " " + method_names[sheet_methods[m]]);
            EXPECT_GT(count_in_cell(sheet, r, m, COLOUR_MAGENTA), 200);  // the outline
            EXPECT_GT(count_in_cell(sheet, r, m, COLOUR_BLUE), 200);     // the ribs
            EXPECT_GT(count_in_cell(sheet, r, m, COLOUR_GREEN), 0);      // the selected bone
            EXPECT_GT(count_in_cell(sheet, r, m, COLOUR_BLACK), 0);      // the label
            Placement placement;
            place_and_measure(sheet_methods[m], *rows[r], bind, &placement);
            int crossings = (int)placement.crossings.size();
            EXPECT_EQ(count_in_cell(sheet, r, m, COLOUR_CROSSING) > 0, crossings > 0) << crossings;
            marked += crossings > 0;
        }
    EXPECT_GT(marked, 0);  // the 150-degree row crosses
    destroy_bitmap(sheet);

    PALETTE palette;
    get_placement_palette(palette);
    EXPECT_EQ(palette[COLOUR_MAGENTA].r, 63);
    EXPECT_EQ(palette[COLOUR_MAGENTA].b, 63);
    // The marks' colour is none of those the demo draws with.
    const RGB mark = palette[COLOUR_CROSSING];
    for (int colour : {COLOUR_WHITE, COLOUR_RED, COLOUR_GREEN, COLOUR_BLUE, COLOUR_MAGENTA, COLOUR_BLACK}) {
        const RGB demo = palette[colour];
        EXPECT_FALSE(mark.r == demo.r && mark.g == demo.g && mark.b == demo.b) << "colour " << colour;
    }
}

// Each cell's figure lies inside the room below its label, its marks below
// the label too; through the row's one view the row's figures together fill
// the room across one way and sit centred the other way.
TEST(Sheet, EachRowFitsItsCellsBelowTheLabels)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(figure);
    BITMAP *sheet = draw_sheet(pick_sheet_poses(poses, SHEET_JOINT, figure->limit), bind, SHEET_JOINT, FILL_NONE,
                               sheet_methods, SHEET_COLUMNS);
    ASSERT_NE(sheet, nullptr);
    const FoundBox room = cell_room(SHEET_CELL_W, SHEET_CELL_H);
    for (int r = 0; r < SHEET_ROWS; r++) {
        FoundBox row;
        for (int m = 0; m < SHEET_COLUMNS; m++) {
            SCOPED_TRACE("row " + std::to_string(r) + " " + method_names[sheet_methods[m]]);
            CellContents cell = cell_contents(sheet, m * SHEET_CELL_W, r * SHEET_CELL_H, SHEET_CELL_W,
                                              SHEET_CELL_H);
            ASSERT_FALSE(cell.figure.empty());
            ASSERT_FALSE(cell.label.empty());
            // One pixel for the view's rounding.
            EXPECT_GE(cell.figure.x0, room.x0 - 1);
            EXPECT_GE(cell.figure.y0, room.y0 - 1);
            EXPECT_LE(cell.figure.x1, room.x1 + 1);
            EXPECT_LE(cell.figure.y1, room.y1 + 1);
            EXPECT_GT(cell.figure.y0, cell.label.y1);
            if (!cell.marks.empty()) {
                EXPECT_GT(cell.marks.y0, cell.label.y1);
                EXPECT_GE(cell.marks.x0, 0);
                EXPECT_LE(cell.marks.y1, SHEET_CELL_H - 1);  // inside the grey frame
            }
            row.take(cell.figure);
        }
        SCOPED_TRACE("row " + std::to_string(r));
        bool across = row.x0 <= room.x0 + 1 && row.x1 >= room.x1 - 1;
        bool down = row.y0 <= room.y0 + 1 && row.y1 >= room.y1 - 1;
        EXPECT_TRUE(across || down) << "the row's figures span " << row.x0 << ".." << row.x1 << " by " << row.y0
                                    << ".." << row.y1;
        if (across)
            EXPECT_NEAR(row.y0 + row.y1, room.y0 + room.y1, 3);
        else
            EXPECT_NEAR(row.x0 + row.x1, room.x0 + room.x1, 3);
    }
    destroy_bitmap(sheet);
}

// Every method's label in every row of the sheets, the poses past the limit
// among them, with a fill's third line, ends inside the cell's grey frame.
TEST(Sheet, EveryLabelFitsInsideItsCell)
{
    reset_demo_state();
    Figure *figure = start_demo_figure();
    BindPose bind = bind_skin(figure, start_pose());
    std::vector<Pose> poses = build_pose_sets(figure);
    MeshFill saved = mesh_fill;
    mesh_fill = FILL_DISTORTION;
    for (const Pose *row : pick_sheet_poses(poses, SHEET_JOINT, figure->limit)) {
        char extra[64];
        sheet_label(*row, SHEET_JOINT, extra, sizeof extra);
        for (int m = 0; m < METHOD_COUNT; m++) {
            Placement placement;
            place_and_measure((Method)m, *row, bind, &placement);
            PixelBox label, drawn;
            const FigureView view = fit_view(&placement, 1, SHEET_CELL_W, SHEET_CELL_H);
            // Drawn into a wider area, which does not cut the label short.
            placement_extents(placement, view, extra, 4 * SHEET_CELL_W, SHEET_CELL_H, &label, &drawn);
            EXPECT_LE(label.x1, SHEET_CELL_W - 1) << method_names[m] << "   " << extra;
        }
    }
    mesh_fill = saved;
}


struct RowBendsCase {
    int limit;
    double bends[SHEET_ROWS];
};

// The rows follow the figure's own limit: its bend is the fourth row's
// (the rows kept in rising order), and the fifth lies past it, within the
// stress poses' reach.
TEST(Sheet, RowsFollowTheFiguresLimit)
{
    const RowBendsCase cases[] = {
        {55, {0, 60, 90, 125, 150}},  // the demo's
        {40, {0, 60, 90, 140, 150}}, {25, {0, 60, 90, 155, 165}},
        {15, {0, 60, 90, 165, 170}},  // the stress poses end 10 from folded
        {120, {0, 60, 60, 90, 150}},  // a limit short of the fixed rows
    };
    for (const RowBendsCase &c : cases) {
        SCOPED_TRACE(c.limit);
        double bends[SHEET_ROWS];
        sheet_row_bends(c.limit, bends);
        for (int r = 0; r < SHEET_ROWS; r++)
            EXPECT_EQ(bends[r], c.bends[r]) << "row " << r;
    }
}

// A figure whose limit is 40: the fourth row is the sweep's last pose, at
// the limit and not labelled past it; the fifth is a stress pose, labelled
// past the limit.
TEST(Sheet, TheLimitRowIsTheSweepsLastPose)
{
    reset_demo_state();
    FigureData data = demo_figure_data();
    data.limit = 40;
    Figure figure = build_figure(data);
    start_figure(&figure);
    std::vector<Pose> poses = build_pose_sets(&figure);
    std::vector<const Pose *> rows = pick_sheet_poses(poses, SHEET_JOINT, figure.limit);
    double furthest = 0;
    for (const Pose &pose : poses)
        if (pose.joint == SHEET_JOINT && !pose_past_limit(pose))
            furthest = std::max(furthest, SHEET_BEND_SIGN * joint_bend(pose_angle(pose, SHEET_JOINT)));
    EXPECT_NEAR(furthest, 140, 1.41);
    EXPECT_EQ(SHEET_BEND_SIGN * joint_bend(pose_angle(*rows[3], SHEET_JOINT)), furthest);
    char label[64];
    sheet_label(*rows[3], SHEET_JOINT, label, sizeof label);
    EXPECT_EQ(strstr(label, "past limit"), nullptr) << label;
    sheet_label(*rows[4], SHEET_JOINT, label, sizeof label);
    EXPECT_NE(strstr(label, "past limit"), nullptr) << label;
}

}  // namespace
