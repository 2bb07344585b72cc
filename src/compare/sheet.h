// sheet: the contact sheet, one row per bend of the joint between bones 1
// and 2, one column per method, drawn with the demo's own drawing code.
//
//   +--------------+--------------+--------------+
//   | demo ...     | lbs ...      | dqs ...      |   label: method, bend,
//   |   figure     |   figure     |   figure     |   crossings, area ratio
//   +--------------+--------------+--------------+
//   ...  bends of about 0, 60, 90, 125 and 150 degrees, top to bottom
#ifndef SHEET_H
#define SHEET_H

#include <allegro.h>             // BITMAP, PALETTE
#include <vector>                // std::vector

#include "compare/poses.h"       // Pose
#include "compare/skinning.h"    // BindPose

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SHEET_JOINT = 1,       // the joint between bones 1 and 2
    SHEET_ROWS = 5,
    SHEET_CELL_W = 320,
    SHEET_CELL_H = 240,
    COLOUR_CROSSING = 16,  // a palette entry the demo never draws with; orange on the sheet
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
// pose: each cell the pose's bones (SHEET_JOINT's inner bone selected), ribs
// and outline as the method places them, drawn by draw_bones and draw_skin
// through one view per row that fits all three, a small circle in COLOUR_CROSSING
// at each crossing, and a label in the library's font. The demo's drawing
// state (back_buffer, view, flags, selection) and the model tables are put
// back as they were. Null when the library cannot make the bitmap.

void get_sheet_palette(PALETTE palette);
// The demo's palette (the 16 desktop colours over 256 entries) with
// COLOUR_CROSSING made orange. Sets it as the library's palette on the way.

#endif
