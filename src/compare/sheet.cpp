// sheet: picking the poses and drawing the cells.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/sheet.h"

#include <math.h>     // fabs
#include <stdio.h>    // snprintf
#include <algorithm>  // std::min, std::max, std::copy, std::sort

#include "skinning/placement.h"  // place_and_measure, fit_view, draw_placement, draw_ideal_outline
#include "compare/poses.h"       // pose_angle, pose_past_limit, inner_joints, STRESS_END_ANGLE
#include "draw/skin_draw.h"      // show_ribs
#include "draw/view.h"           // show_bones, colours
#include "model/skin.h"          // joint_bend

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const Method sheet_methods[SHEET_COLUMNS] = {METHOD_DEMO, METHOD_LBS, METHOD_DQS, METHOD_COR};
const Method heat_sheet_methods[HEAT_SHEET_COLUMNS] = {METHOD_LBS_HEAT, METHOD_DQS_HEAT, METHOD_COR_HEAT,
                                                       METHOD_DDM_HEAT, METHOD_DDM};
const Method bbw_sheet_methods[KIND_SHEET_COLUMNS] = {METHOD_LBS_BBW, METHOD_DQS_BBW, METHOD_COR_BBW,
                                                      METHOD_DDM_BBW};
const Method dist_sheet_methods[KIND_SHEET_COLUMNS] = {METHOD_LBS_DIST, METHOD_DQS_DIST, METHOD_COR_DIST,
                                                       METHOD_DDM_DIST};
const Method file_sheet_methods[KIND_SHEET_COLUMNS] = {METHOD_LBS_FILE, METHOD_DQS_FILE, METHOD_COR_FILE,
                                                       METHOD_DDM_FILE};

static const int COLOUR_GRID = 8;  // grey lines between the cells

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The sheet's joint as long as the chain has it.
int default_sheet_joint(const Figure &figure)
{
    if ((int)figure.bones.size() > SHEET_CURL_BONES)
        return CURL_JOINT;
    return std::min((int)SHEET_JOINT, inner_joints(figure) - 1);
}

// The fixed bends, the limit's and one past it, in order.
void sheet_row_bends(int limit, double bends[SHEET_ROWS])
{
    int fixed = (int)(sizeof SHEET_FIXED_BENDS / sizeof SHEET_FIXED_BENDS[0]);
    static_assert(sizeof SHEET_FIXED_BENDS / sizeof SHEET_FIXED_BENDS[0] + 2 == SHEET_ROWS,
                  "the fixed rows, the limit's and the one past it");
    std::copy(SHEET_FIXED_BENDS, SHEET_FIXED_BENDS + fixed, bends);
    double at_limit = 180.0 - limit;
    bends[fixed] = at_limit;
    bends[fixed + 1] = std::min(std::max(PAST_LIMIT_BEND, at_limit + PAST_LIMIT_MARGIN), 180.0 - STRESS_END_ANGLE);
    std::sort(bends, bends + SHEET_ROWS);
}

// Nearest bends of the sheet joint, in the sheet's direction.
std::vector<const Pose *> pick_sheet_poses(const std::vector<Pose> &poses, int joint, int limit)
{
    double bends[SHEET_ROWS];
    sheet_row_bends(limit, bends);
    std::vector<const Pose *> rows;
    for (double target : bends) {
        const Pose *best = nullptr;
        double best_gap = 0;
        for (const Pose &pose : poses) {
            if (pose.joint != joint)
                continue;
            double gap = fabs(SHEET_BEND_SIGN * pose_bend(pose, joint) - target);
            if (!best || gap < best_gap) {
                best = &pose;
                best_gap = gap;
            }
        }
        rows.push_back(best);
    }
    return rows;
}

// Bones and ribs on and the sheet joint's inner bone selected.
SheetFlags begin_sheet_drawing(Figure *figure, int joint, MeshFill fill)
{
    SheetFlags saved = {show_bones, show_ribs, selected_bone, mesh_fill};
    mesh_fill = fill;
    show_bones = 1;
    show_ribs = 1;
    selected_bone = &figure->bones[joint == CURL_JOINT ? 0 : joint];
    return saved;
}

// The flags and selection as begin_sheet_drawing found them.
void end_sheet_drawing(const SheetFlags &saved)
{
    show_bones = saved.show_bones;
    show_ribs = saved.show_ribs;
    mesh_fill = saved.fill;
    selected_bone = saved.selected;
}

// The bend, and whether the bare turn took the pose past the limit.
void sheet_label(const Pose &pose, int joint, char *text, size_t size)
{
    snprintf(text, size, "%s %.1f deg%s", joint == CURL_JOINT ? "curl" : "bend", pose_bend(pose, joint),
             pose_past_limit(pose) ? ", past limit" : "");
}

// One cell per method, side by side.
bool draw_cell_row(BITMAP *target, int y, const Placement *placements, int count, const FigureView &view,
                   const char *extra, const Outline *ideal)
{
    for (int m = 0; m < count; m++) {
        BITMAP *cell = create_sub_bitmap(target, m * SHEET_CELL_W, y, SHEET_CELL_W, SHEET_CELL_H);
        if (!cell)
            return false;
        if (ideal)
            draw_ideal_outline(cell, *ideal, view);
        draw_placement(cell, placements[m], view, extra);
        rect(cell, 0, 0, cell->w - 1, cell->h - 1, COLOUR_GRID);
        destroy_bitmap(cell);
    }
    return true;
}

// The whole sheet, row by row, with the demo's drawing state kept.
BITMAP *draw_sheet(const std::vector<const Pose *> &rows, const BindPose &bind, int joint, MeshFill fill,
                   const Method *methods, int count)
{
    BITMAP *sheet = create_bitmap_ex(8, count * SHEET_CELL_W, (int)rows.size() * SHEET_CELL_H);
    if (!sheet)
        return nullptr;
    clear_to_color(sheet, COLOUR_WHITE);

    SheetFlags saved = begin_sheet_drawing(bind.figure, joint, fill);
    bool complete = true;
    for (size_t r = 0; r < rows.size(); r++) {
        std::vector<Placement> placements(count);
        for (int m = 0; m < count; m++)
            place_and_measure(methods[m], *rows[r], bind, &placements[m]);
        // One view per row, so the methods of a pose line up.
        FigureView view = fit_view(placements.data(), count, SHEET_CELL_W, SHEET_CELL_H);
        char label[64];
        sheet_label(*rows[r], joint, label, sizeof label);
        Placement ideal;
        place_and_measure(METHOD_ARAP, *rows[r], bind, &ideal, MESH_SKIPPED);
        complete &= draw_cell_row(sheet, (int)r * SHEET_CELL_H, placements.data(), count, view, label,
                                  &ideal.outline);
    }
    end_sheet_drawing(saved);
    if (!complete) {
        destroy_bitmap(sheet);
        return nullptr;
    }
    return sheet;
}
