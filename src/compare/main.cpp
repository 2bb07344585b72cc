// main: velloran-compare OUT_DIR. Skins the same poses three ways (the
// demo's own placement, linear blend and dual-quaternion skinning), counts
// the outline's crossings and its change of area, and writes poses.csv and
// the contact sheet sheet.png into OUT_DIR. Needs no display.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <errno.h>                // errno, for install_allegro
#include <stdio.h>                // fprintf
#include <stdlib.h>               // atexit
#include <allegro.h>              // install_allegro, set_color_depth, END_OF_MAIN

#include <string>                 // std::string
#include <vector>                 // std::vector

#include "compare/output.h"       // out_dir_problem, pending files
#include "compare/poses.h"        // start_figure, start_pose, build_pose_sets
#include "compare/report.h"       // measure_poses, poses_csv
#include "compare/sheet.h"        // pick_sheet_poses, draw_sheet, get_sheet_palette
#include "compare/skinning.h"     // bind_skin

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char PROGRAM[] = "velloran-compare";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// One line on stderr, then exit status 1.
static int fail(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", PROGRAM, message.c_str());
    return 1;
}

// Builds the poses, measures them, draws the sheet and writes the files.
int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s OUT_DIR\n", PROGRAM);
        return 2;
    }
    std::string dir = argv[1];
    std::string problem = out_dir_problem(dir);
    if (!problem.empty())
        return fail(problem);

    // No platform driver: memory bitmaps, the font and the matrices are all
    // this needs.
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return fail("cannot start the Allegro library");
    set_color_depth(8);

    start_figure();
    BindPose bind = bind_skin(start_pose());
    std::vector<Pose> poses = build_pose_sets();
    std::vector<PoseMeasures> measures = measure_poses(poses, bind);
    std::string csv = poses_csv(poses, measures);

    BITMAP *sheet = draw_sheet(pick_sheet_poses(poses), bind);
    if (!sheet)
        return fail("cannot make the contact sheet's bitmap");
    PALETTE palette;
    get_sheet_palette(palette);

    std::vector<PendingFile> pending;
    std::string error;
    bool written = write_pending_text(dir, "poses.csv", csv, &pending, &error) &&
                   write_pending_png(dir, "sheet.png", sheet, palette, &pending, &error) &&
                   commit_pending(&pending, &error);
    destroy_bitmap(sheet);
    if (!written) {
        discard_pending(&pending);
        return fail(error);
    }
    return 0;
}
END_OF_MAIN()
