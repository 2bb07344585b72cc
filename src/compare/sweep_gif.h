// sweep_gif: the sweep as a moving picture, sweep.gif. The sheet's joint
// turns from the start pose against its start bend to the
// joint limit and on past it to a bend of 170 degrees, then back, looping;
// every frame is one row of the contact sheet's cells, one per method, drawn
// by the same code with the same palette, the checker fill (the figure's
// sprite where it has one, fill_sprite) carried inside
// every figure. main calls it; giflib encodes the
// frames in memory and output writes the bytes.
#ifndef SWEEP_GIF_H
#define SWEEP_GIF_H

#include <allegro.h>  // RGB
#include <string>     // std::string
#include <vector>     // std::vector

#include "figure/pose.h"        // Pose
#include "compare/sheet.h"      // sheet_methods, SHEET_COLUMNS
#include "skinning/skinning.h"  // BindPose, Method

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    SWEEP_GIF_POSES = 63,  // frames on the way out; the way back repeats them but the ends
    SWEEP_GIF_DELAY = 4,   // hundredths of a second per frame: 25 frames a second
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::vector<const Pose *> pick_sweep_gif_poses(const std::vector<Pose> &poses, int joint);
// The way out: start_pose(), then the joint's sweep and stress poses
// turned against its start bend, in order of their bend; SWEEP_GIF_POSES of
// them evenly spread from the first to the last.

bool encode_sweep_gif(const std::vector<const Pose *> &out, const BindPose &bind, int joint, const RGB *palette,
                      std::string *gif, std::string *error, const Method *methods = sheet_methods,
                      int columns = SHEET_COLUMNS);
// The looping GIF (giflib, in memory) of the poses out and back again, the
// ends shown once each: every frame one cell per method of the columns
// methods (sheet_methods unless given) side by side as
// draw_cell_row draws them, labelled by sheet_label, all through one view
// that fits every frame, in palette's 256 colours, SWEEP_GIF_DELAY apart.
// The same poses give the same bytes. The demo's drawing state is put back.
// On failure sets error (one line) and returns false.

#endif
