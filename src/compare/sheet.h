// sheet: the contact sheet, one row per bend of the joint between bones 1
// and 2, one column per method, drawn with the demo's own drawing code.
//
//   +--------------+--------------+-----
//   | demo ...     | lbs ...      | ...     label: method, bend,
//   |   figure     |   figure     |         crossings, area ratio
//   +--------------+--------------+-----   (one column per Method)
//   ...  bends of about 0, 60, 90, 125 and 150 degrees, top to bottom
#ifndef SHEET_H
#define SHEET_H

#include <allegro.h>             // BITMAP, PALETTE
#include <vector>                // std::vector

#include "compare/poses.h"       // Pose
#include "compare/placement.h"   // COLOUR_CROSSING
#include "compare/skinning.h"    // BindPose

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SHEET_JOINT = 1,       // the joint between bones 1 and 2
    SHEET_ROWS = 5,
    SHEET_CELL_W = 320,
    SHEET_CELL_H = 240,
};

// The rows bend the joint the way positive steps turn it (clockwise on the
// screen), against its bend in the start pose, which is also the bind pose:
// the way in which a pose moves furthest from the bind pose for its bend.
static const double SHEET_BEND_SIGN = -1;     // joint_bend of those poses is negative

extern const double sheet_bends[SHEET_ROWS];  // 0, 60, 90, 125, 150 degrees

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::vector<const Pose *> pick_sheet_poses(const std::vector<Pose> &poses);
// For each of sheet_bends, the pose of SHEET_JOINT's sweep or stress poses
// whose bend times SHEET_BEND_SIGN is nearest (the first of equals).

BITMAP *draw_sheet(const std::vector<const Pose *> &rows, const BindPose &bind);
// A new 8-bit memory bitmap, METHOD_COUNT cells wide and one row of cells per
// pose: each cell one method's placement of the pose drawn by draw_placement,
// bones and ribs shown and SHEET_JOINT's inner bone selected, with the bend
// in its label, through one view per row that fits every method (fit_view).
// The demo's drawing state (back_buffer, view, flags, selection) and the
// model tables are put back as they were. Null when the library cannot make
// the bitmap.

void get_sheet_palette(PALETTE palette);
// The demo's palette (the 16 desktop colours over 256 entries) with
// COLOUR_CROSSING made orange: the palette of every picture the comparison
// draws. Sets it as the library's palette on the way.

#endif
