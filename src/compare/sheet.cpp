// sheet: picking the poses and drawing the cells.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/sheet.h"

#include <math.h>                  // fabs
#include <stdio.h>                 // snprintf
#include <algorithm>               // std::min, std::max

#include "compare/measures.h"      // find_crossings, outline_area
#include "compare/poses.h"         // capture_pose, restore_pose, pose_angle
#include "compare/report.h"        // method_outline, start_areas
#include "draw/skin_draw.h"        // draw_skin, show_ribs
#include "draw/view.h"             // draw_bones, back_buffer, view, colours
#include "model/skin.h"            // joint_bend, skin_table
#include "platform/i_system.h"     // i_set_desktop_palette

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const double sheet_bends[SHEET_ROWS] = {0, 60, 90, 125, 150};

static const int LABEL_H = 26;         // two lines of the 8x8 font and some room
static const int MARGIN = 10;          // between the figure and the cell's edge
static const int MARK_RADIUS = 5;      // drawn twice, 5 and 6 pixels, to stand out from the ribs
static const int COLOUR_GRID = 8;      // grey lines between the cells
static const RGB CROSSING_RGB = {63, 36, 0, 0};  // orange, 6-bit levels

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Model-space box around everything the sheet draws.
struct Box {
    double min_x, min_y, max_x, max_y;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Nearest bends of the sheet joint, in the sheet's direction.
std::vector<const Pose *> pick_sheet_poses(const std::vector<Pose> &poses)
{
    std::vector<const Pose *> rows;
    for (double target : sheet_bends) {
        const Pose *best = nullptr;
        double best_gap = 0;
        for (const Pose &pose : poses) {
            if (pose.joint != SHEET_JOINT)
                continue;
            double gap = fabs(SHEET_BEND_SIGN * joint_bend(pose_angle(pose, SHEET_JOINT)) - target);
            if (!best || gap < best_gap) {
                best = &pose;
                best_gap = gap;
            }
        }
        rows.push_back(best);
    }
    return rows;
}

// Grows the box to take in a point.
static void take_in(Box *box, double x, double y)
{
    box->min_x = std::min(box->min_x, x);
    box->min_y = std::min(box->min_y, y);
    box->max_x = std::max(box->max_x, x);
    box->max_y = std::max(box->max_y, y);
}

// Box around the bones and every method's skin in one pose.
static Box pose_box(const Pose &pose, const BindPose &bind)
{
    Box box = {1e300, 1e300, -1e300, -1e300};
    for (const Bone &b : pose.bones) {
        take_in(&box, b.x, b.y);
        take_in(&box, (double)b.x + b.dx, (double)b.y + b.dy);
    }
    for (int m = 0; m < METHOD_COUNT; m++) {
        PlacedPoint placed[SKIN_COUNT];
        place_pose((Method)m, pose, bind, placed);
        for (const PlacedPoint &p : placed) {
            take_in(&box, p.base.x(), p.base.y());
            take_in(&box, p.skin.x(), p.skin.y());
        }
    }
    return box;
}

// Sets the view so the box sits centred in a cell below its label.
static void fit_view(const Box &box)
{
    double room_w = SHEET_CELL_W - 2 * MARGIN, room_h = SHEET_CELL_H - LABEL_H - 2 * MARGIN;
    double w = box.max_x - box.min_x, h = box.max_y - box.min_y;
    double scale = std::min(room_w / w, room_h / h);
    view_scale = (float)scale;
    view_x = (float)(MARGIN + (room_w - scale * w) / 2 - scale * box.min_x);
    view_y = (float)(LABEL_H + MARGIN + (room_h - scale * h) / 2 - scale * box.min_y);
}

// Puts a method's placement into the skin table, as axis points and vectors.
static void load_placement(const PlacedPoint placed[SKIN_COUNT])
{
    for (int i = 0; i < SKIN_COUNT; i++) {
        SkinPoint &p = skin_table[i];
        p.base_x = (float)placed[i].base.x();
        p.base_y = (float)placed[i].base.y();
        p.off_x = (float)(placed[i].skin.x() - placed[i].base.x());
        p.off_y = (float)(placed[i].skin.y() - placed[i].base.y());
    }
}

// One cell: figure, crossing marks, label, frame.
static void draw_cell(BITMAP *cell, const Pose &pose, Method method, const BindPose &bind, double start_area)
{
    restore_pose(pose);
    selected_bone = &bone_table[SHEET_JOINT];
    if (method != METHOD_DEMO) {
        PlacedPoint placed[SKIN_COUNT];
        place_pose(method, pose, bind, placed);
        load_placement(placed);
    }
    back_buffer = cell;
    draw_bones();
    draw_skin();

    Outline outline = method_outline(method, pose, bind);
    std::vector<Crossing> crossings = find_crossings(outline);
    for (const Crossing &c : crossings) {
        int x = (int)(view_x + view_scale * c.at.x()), y = (int)(view_y + view_scale * c.at.y());
        circle(cell, x, y, MARK_RADIUS, COLOUR_CROSSING);
        circle(cell, x, y, MARK_RADIUS + 1, COLOUR_CROSSING);
    }

    char line[64];
    snprintf(line, sizeof line, "%s   bend %.1f deg", method_names[method],
             fabs(joint_bend(pose_angle(pose, SHEET_JOINT))));
    textout_ex(cell, font, line, MARGIN, 5, COLOUR_BLACK, -1);
    snprintf(line, sizeof line, "crossings %d   area %.3f", (int)crossings.size(),
             outline_area(outline) / start_area);
    textout_ex(cell, font, line, MARGIN, 15, COLOUR_BLACK, -1);
    rect(cell, 0, 0, cell->w - 1, cell->h - 1, COLOUR_GRID);
}

// The whole sheet, cell by cell, with the demo's drawing state kept.
BITMAP *draw_sheet(const std::vector<const Pose *> &rows, const BindPose &bind)
{
    BITMAP *sheet = create_bitmap_ex(8, METHOD_COUNT * SHEET_CELL_W, (int)rows.size() * SHEET_CELL_H);
    if (!sheet)
        return nullptr;
    clear_to_color(sheet, COLOUR_WHITE);

    Pose saved = capture_pose("saved", 0, -1, 0);
    BITMAP *saved_buffer = back_buffer;
    float saved_scale = view_scale, saved_x = view_x, saved_y = view_y;
    int saved_bones_shown = show_bones, saved_ribs = show_ribs;
    Bone *saved_selected = selected_bone;

    show_bones = 1;
    show_ribs = 1;
    bool complete = true;
    double start_area[METHOD_COUNT];
    start_areas(bind, start_area);
    for (size_t r = 0; r < rows.size(); r++) {
        // One view per row, so the three methods of a pose line up.
        fit_view(pose_box(*rows[r], bind));
        for (int m = 0; m < METHOD_COUNT; m++) {
            BITMAP *cell = create_sub_bitmap(sheet, m * SHEET_CELL_W, (int)r * SHEET_CELL_H, SHEET_CELL_W,
                                             SHEET_CELL_H);
            if (!cell) {
                complete = false;
                continue;
            }
            draw_cell(cell, *rows[r], (Method)m, bind, start_area[m]);
            destroy_bitmap(cell);
        }
    }

    restore_pose(saved);
    back_buffer = saved_buffer;
    view_scale = saved_scale;
    view_x = saved_x;
    view_y = saved_y;
    show_bones = saved_bones_shown;
    show_ribs = saved_ribs;
    selected_bone = saved_selected;
    if (!complete) {
        destroy_bitmap(sheet);
        return nullptr;
    }
    return sheet;
}

// The demo's palette plus the crossing marks' colour.
void get_sheet_palette(PALETTE palette)
{
    i_set_desktop_palette();
    get_palette(palette);
    palette[COLOUR_CROSSING] = CROSSING_RGB;
}
