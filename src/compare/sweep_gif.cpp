// sweep_gif: picking the frames' poses, drawing each frame and encoding them.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/sweep_gif.h"

#include <algorithm>  // std::stable_sort

#include <gif_lib.h>  // EGifOpen and the rest of giflib's encoder

#include "skinning/placement.h"  // Placement, place_and_measure, fit_view
#include "compare/sheet.h"       // SHEET_BEND_SIGN, draw_cell_row, sheet_label
#include "draw/view.h"           // COLOUR_WHITE
#include "model/skin.h"          // joint_bend

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const int GIF_COLOURS = 256;  // the demo's whole palette
static const int GIF_COLOUR_BITS = 8;
static const unsigned char LOOP_FOREVER[3] = {1, 0, 0};  // NETSCAPE2.0 sub-block 1: loop count 0

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The joint's bend, signed so that the sheet's way is positive.
static double sheet_way_bend(const Pose &pose, int joint)
{
    return SHEET_BEND_SIGN * pose_bend(pose, joint);
}

// The start pose, then the sheet's way in bend order, spread evenly.
std::vector<const Pose *> pick_sweep_gif_poses(const std::vector<Pose> &poses, int joint)
{
    const Pose &start = start_pose();
    std::vector<const Pose *> way = {&start};
    for (const Pose &pose : poses)
        if (pose.joint == joint && sheet_way_bend(pose, joint) > sheet_way_bend(start, joint))
            way.push_back(&pose);
    std::stable_sort(way.begin(), way.end(), [joint](const Pose *a, const Pose *b) {
        return sheet_way_bend(*a, joint) < sheet_way_bend(*b, joint);
    });
    std::vector<const Pose *> picked;
    picked.reserve(SWEEP_GIF_POSES);
    size_t last = way.size() - 1;
    for (int k = 0; k < SWEEP_GIF_POSES; k++)
        picked.push_back(way[(k * last + (SWEEP_GIF_POSES - 1) / 2) / (SWEEP_GIF_POSES - 1)]);
    return picked;
}

// giflib's words for one of its error codes.
static std::string giflib_problem(int status)
{
    const char *text = GifErrorString(status);
    return text ? text : "giflib error " + std::to_string(status);
}

// giflib's output function: appends to the string behind UserData.
static int append_bytes(GifFileType *file, const GifByteType *data, int length)
{
    static_cast<std::string *>(file->UserData)->append(reinterpret_cast<const char *>(data), (size_t)length);
    return length;
}

// The screen, its palette in 8-bit levels, and the loop extension.
static bool put_header(GifFileType *file, int w, int h, const RGB *palette)
{
    GifColorType colours[GIF_COLOURS];
    for (int i = 0; i < GIF_COLOURS; i++)
        colours[i] = {(GifByteType)_rgb_scale_6[palette[i].r], (GifByteType)_rgb_scale_6[palette[i].g],
                      (GifByteType)_rgb_scale_6[palette[i].b]};
    ColorMapObject *map = GifMakeMapObject(GIF_COLOURS, colours);
    if (!map)
        return false;
    // Extensions need GIF89a, which a file written as it goes must ask for.
    EGifSetGifVersion(file, true);
    bool ok = EGifPutScreenDesc(file, w, h, GIF_COLOUR_BITS, COLOUR_WHITE, map) == GIF_OK;
    GifFreeMapObject(map);
    return ok && EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") == GIF_OK &&
           EGifPutExtensionBlock(file, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_OK &&
           EGifPutExtensionTrailer(file) == GIF_OK;
}

// One whole frame with its delay.
static bool put_frame(GifFileType *file, BITMAP *frame)
{
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, SWEEP_GIF_DELAY, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, (int)length, extension) != GIF_OK ||
        EGifPutImageDesc(file, 0, 0, frame->w, frame->h, false, nullptr) != GIF_OK)
        return false;
    for (int y = 0; y < frame->h; y++)
        if (EGifPutLine(file, frame->line[y], frame->w) != GIF_OK)
            return false;
    return true;
}

// Places every pose once, fits one view to them all, then draws and puts
// the frames out and back.
bool encode_sweep_gif(const std::vector<const Pose *> &out, const BindPose &bind, int joint, const RGB *palette,
                      std::string *gif, std::string *error, const Method *methods, int columns)
{
    std::vector<Placement> placements(out.size() * columns);
    for (size_t k = 0; k < out.size(); k++)
        for (int m = 0; m < columns; m++)
            place_and_measure(methods[m], *out[k], bind, &placements[k * columns + m]);
    FigureView view = fit_view(placements.data(), (int)placements.size(), SHEET_CELL_W, SHEET_CELL_H);

    BITMAP *frame = create_bitmap_ex(8, columns * SHEET_CELL_W, SHEET_CELL_H);
    if (!frame) {
        *error = "cannot make the bitmap of sweep.gif's frames";
        return false;
    }
    gif->clear();
    int status = 0;
    GifFileType *file = EGifOpen(gif, append_bytes, &status);
    if (!file) {
        destroy_bitmap(frame);
        *error = "cannot start sweep.gif: " + giflib_problem(status);
        return false;
    }
    bool drawn = true, put = put_header(file, frame->w, frame->h, palette);
    SheetFlags saved = begin_sheet_drawing(bind.figure, joint, fill_sprite ? FILL_SPRITE : FILL_CHECKER);
    // Out over every pose, then back over all but the two ends.
    for (size_t step = 0; put && step + 2 < 2 * out.size(); step++) {
        size_t k = step < out.size() ? step : 2 * out.size() - 2 - step;
        char label[64];
        sheet_label(*out[k], joint, label, sizeof label);
        clear_to_color(frame, COLOUR_WHITE);
        drawn = draw_cell_row(frame, 0, &placements[k * columns], columns, view, label);
        put = drawn && put_frame(file, frame);
    }
    end_sheet_drawing(saved);
    destroy_bitmap(frame);

    int put_status = file->Error;
    bool closed = EGifCloseFile(file, &status) == GIF_OK;
    if (!drawn)
        *error = "cannot make the cells of sweep.gif's frames";
    else if (!put)
        *error = "cannot encode sweep.gif: " + giflib_problem(put_status);
    else if (!closed)
        *error = "cannot encode sweep.gif: " + giflib_problem(status);
    return drawn && put && closed;
}
