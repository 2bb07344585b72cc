// sheet: the contact sheet, one row per bend of one joint (by default joint
// 2, between bones 2 and 3 counted from 1 as the keys count them), one
// column per method, drawn with the demo's own drawing code.
//
//   +--------------+--------------+-----
//   | demo ...     | lbs ...      | ...     label: method, bend,
//   |   figure     |   figure     |         crossings, area ratio
//   +--------------+--------------+-----   (one column per Method)
//   ...  bends of about 0, 60, 90, 125 and 150 degrees, top to bottom
#ifndef SHEET_H
#define SHEET_H

#include <allegro.h>  // BITMAP, PALETTE
#include <stddef.h>   // size_t
#include <vector>     // std::vector

#include "compare/poses.h"       // Pose
#include "skinning/placement.h"  // Placement, FigureView, COLOUR_CROSSING
#include "skinning/skinning.h"   // BindPose
#include "mesh/mesh_fill.h"      // MeshFill

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SHEET_JOINT = 1,       // the default: the end joint of bone 1 from 0, joint 2 counted from 1
    SHEET_CURL_BONES = 4,  // a figure of more bones shows the curl by default, every joint at once
    SHEET_ROWS = 5,
    SHEET_COLUMNS = 4,       // sheet.png, sheet-mesh.png and sweep.gif: the zone-weight methods
    HEAT_SHEET_COLUMNS = 5,  // sheet-heat.png: the heat-weight methods and ddm
    KIND_SHEET_COLUMNS = 4,  // sheet-bbw.png, sheet-dist.png and sheet-file.png: a kind's methods
    SHEET_CELL_W = 320,
    SHEET_CELL_H = 240,
};

// The rows bend the joint the way positive steps turn it (clockwise on the
// screen), against its bend in the start pose, which is also the bind pose:
// the way in which a pose moves furthest from the bind pose for its bend.
static const double SHEET_BEND_SIGN = -1;  // joint_bend of those poses is negative

// The rows' bends that do not hang on the figure's limit, in degrees; the
// fourth row is the joint limit's bend, the fifth the stress poses' past it.
static const double SHEET_FIXED_BENDS[] = {0, 60, 90};
static const double PAST_LIMIT_BEND = 150;   // the fifth row's, unless the limit is that far
static const double PAST_LIMIT_MARGIN = 10;  // how far past the limit it is then

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The demo's drawing flags and selection, kept while cells are drawn.
struct SheetFlags {
    int show_bones, show_ribs;
    Bone *selected;
    MeshFill fill;
};

extern const Method sheet_methods[SHEET_COLUMNS];            // demo, lbs, dqs, cor
extern const Method heat_sheet_methods[HEAT_SHEET_COLUMNS];  // lbs-heat, dqs-heat, cor-heat, ddm-heat, ddm
extern const Method bbw_sheet_methods[KIND_SHEET_COLUMNS];   // lbs-bbw, dqs-bbw, cor-bbw, ddm-bbw
extern const Method dist_sheet_methods[KIND_SHEET_COLUMNS];  // lbs-dist, dqs-dist, cor-dist, ddm-dist
extern const Method file_sheet_methods[KIND_SHEET_COLUMNS];  // lbs-file, dqs-file, cor-file, ddm-file

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

int default_sheet_joint(const Figure &figure);
// CURL_JOINT for a figure of more than SHEET_CURL_BONES bones, where one
// joint's bend shows little of the chain; else SHEET_JOINT, or the figure's
// last inner joint when it has fewer.

void sheet_row_bends(int limit, double bends[SHEET_ROWS]);
// The bends the sheet's rows show for a figure whose joint limit is limit
// (whole degrees), in rising order: SHEET_FIXED_BENDS, the bend at the
// limit (180 - limit), and past it PAST_LIMIT_BEND, or PAST_LIMIT_MARGIN
// past the limit's bend when that is further, no further than the stress
// poses go (180 - STRESS_END_ANGLE). The demo's limit of 55 gives 0, 60,
// 90, 125 and 150.

std::vector<const Pose *> pick_sheet_poses(const std::vector<Pose> &poses, int joint, int limit);
// For each of sheet_row_bends(limit), the pose of the joint's sweep or
// stress poses (joint as Pose counts it; CURL_JOINT: the curl's) whose
// pose_bend times SHEET_BEND_SIGN is nearest (the first of equals).

SheetFlags begin_sheet_drawing(Figure *figure, int joint, MeshFill fill);
// Shows the bones and ribs and the fill, and selects the joint's inner
// bone, as the comparison's cells are drawn; returns the flags, fill and
// selection as they were, for end_sheet_drawing to put back.

void end_sheet_drawing(const SheetFlags &saved);
// Puts back what begin_sheet_drawing changed.

void sheet_label(const Pose &pose, int joint, char *text, size_t size);
// The cells' extra label text for the pose: "bend B deg", B the joint's
// joint_bend with one decimal (positive the way the start pose bends, as in
// the plots), or "curl B deg" with the curl's mean bend, followed by ", past limit" when the bare turn took the
// pose there (pose_past_limit).

bool draw_cell_row(BITMAP *target, int y, const Placement *placements, int count, const FigureView &view,
                   const char *extra, const Outline *ideal = nullptr);
// One row of count cells of SHEET_CELL_W x SHEET_CELL_H at height y of
// target, left to right: each placement by draw_placement through the view
// with the extra label text, over the ideal's outline in grey where one is
// given, framed in grey. False when the library cannot
// make a cell's sub-bitmap.

BITMAP *draw_sheet(const std::vector<const Pose *> &rows, const BindPose &bind, int joint, MeshFill fill,
                   const Method *methods, int count);
// A new 8-bit memory bitmap, count cells wide, one per method in the order
// given, and one row of cells per pose: each row by draw_cell_row inside
// begin_sheet_drawing and end_sheet_drawing, labelled by sheet_label,
// through one view per row that fits every method (fit_view), the mesh
// filled by fill under every figure and arap's outline of the pose in grey
// under that.
// The demo's drawing state (back_buffer, view, flags, selection) and the
// figure are put back as they were. Null when the library cannot make
// the bitmap.

#endif
