// The sweep as a moving picture: the poses it runs through, and the GIF
// decoded back by giflib: its frames out and back, their timing, the loop,
// the palette, and the demo's drawing state left as it was.

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <gif_lib.h>

#include "skinning/placement.h"
#include "compare/poses.h"
#include "compare/sheet.h"
#include "skinning/skinning.h"
#include "compare/sweep_gif.h"
#include "draw/skin_draw.h"
#include "draw/view.h"
#include "model/skin.h"
#include "support/demo_figure.h"
#include "support/demo_state.h"

namespace {

struct SweepGif : public ::testing::Test {
    static void SetUpTestSuite()
    {
        reset_demo_state();
        figure = start_demo_figure();
        bind = new BindPose(bind_skin(figure, start_pose()));
        poses = new std::vector<Pose>(build_pose_sets(figure));
        out = new std::vector<const Pose *>(pick_sweep_gif_poses(*poses, SHEET_JOINT));
    }
    static void TearDownTestSuite()
    {
        delete bind;
        delete poses;
        delete out;
    }
    static Figure *figure;
    static BindPose *bind;
    static std::vector<Pose> *poses;
    static std::vector<const Pose *> *out;
};

Figure *SweepGif::figure;
BindPose *SweepGif::bind;
std::vector<Pose> *SweepGif::poses;
std::vector<const Pose *> *SweepGif::out;

// The sheet joint's bend, the sheet's way positive.
double bend_of(const Pose &pose)
{
    return SHEET_BEND_SIGN * joint_bend(pose_angle(pose, SHEET_JOINT));
}

// From the start pose against its start bend, through the limit, to a bend
// of 170: evenly, a few sweep steps (1.40625 degrees) a frame.
TEST_F(SweepGif, RunsFromTheStartPoseThroughTheLimitToABendOf170)
{
    ASSERT_EQ(out->size(), (size_t)SWEEP_GIF_POSES);
    EXPECT_EQ(out->front(), &start_pose());
    EXPECT_GT(bend_of(*out->back()), 170 - 1.41);
    EXPECT_TRUE(pose_past_limit(*out->back()));
    int past = 0;
    for (size_t k = 1; k < out->size(); k++) {
        const Pose &pose = *(*out)[k];
        EXPECT_EQ(pose.joint, SHEET_JOINT) << "frame " << k;
        double gap = bend_of(pose) - bend_of(*(*out)[k - 1]);
        EXPECT_GT(gap, 2 * 1.40625 - 0.1) << "frame " << k;
        EXPECT_LT(gap, 3 * 1.40625 + 0.1) << "frame " << k;
        // Once past the limit, it stays there.
        if (pose_past_limit(pose))
            past++;
        else
            EXPECT_EQ(past, 0) << "frame " << k;
    }
    EXPECT_GT(past, 5);
    EXPECT_LT(past, SWEEP_GIF_POSES - 5);
}

// giflib's input function over a string.
struct Reader {
    const std::string *bytes;
    size_t at;
};

int read_bytes(GifFileType *file, GifByteType *into, int length)
{
    Reader *reader = static_cast<Reader *>(file->UserData);
    size_t n = std::min((size_t)length, reader->bytes->size() - reader->at);
    // GIF bytes, not a string: nothing to terminate.
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
    memcpy(into, reader->bytes->data() + reader->at, n);
    reader->at += n;
    return (int)n;
}

// The frame's pixels as one string.
std::string pixels_of(const SavedImage &image)
{
    return std::string(reinterpret_cast<const char *>(image.RasterBits),
                       (size_t)image.ImageDesc.Width * image.ImageDesc.Height);
}

TEST_F(SweepGif, DecodesToTheFramesOutAndBackLooping)
{
    PALETTE palette;
    get_placement_palette(palette);
    BITMAP *buffer = back_buffer;
    float scale = view_scale, x = view_x, y = view_y;
    Bone *selected = selected_bone;
    show_ribs = 0;
    Outline before = current_outline(*figure);

    std::string gif, error;
    ASSERT_TRUE(encode_sweep_gif(*out, *bind, SHEET_JOINT, palette, &gif, &error)) << error;
    EXPECT_EQ(back_buffer, buffer);
    EXPECT_TRUE(view_scale == scale && view_x == x && view_y == y);
    EXPECT_EQ(selected_bone, selected);
    EXPECT_EQ(show_ribs, 0);
    EXPECT_EQ(show_bones, 1);
    Outline after = current_outline(*figure);
    for (size_t i = 0; i < before.size(); i++)
        ASSERT_TRUE(before[i].x() == after[i].x() && before[i].y() == after[i].y()) << "skin point " << i;
    show_ribs = 1;

    Reader reader = {&gif, 0};
    int status = 0;
    GifFileType *file = DGifOpen(&reader, read_bytes, &status);
    ASSERT_NE(file, nullptr) << GifErrorString(status);
    ASSERT_EQ(DGifSlurp(file), GIF_OK) << GifErrorString(file->Error);
    EXPECT_EQ(file->SWidth, SHEET_COLUMNS * SHEET_CELL_W);
    EXPECT_EQ(file->SHeight, SHEET_CELL_H);
    ASSERT_NE(file->SColorMap, nullptr);
    ASSERT_EQ(file->SColorMap->ColorCount, 256);
    for (int i = 0; i < 256; i++) {
        const GifColorType &c = file->SColorMap->Colors[i];
        ASSERT_TRUE(c.Red == _rgb_scale_6[palette[i].r] && c.Green == _rgb_scale_6[palette[i].g] &&
                    c.Blue == _rgb_scale_6[palette[i].b])
            << "entry " << i;
    }

    int n = SWEEP_GIF_POSES;
    ASSERT_EQ(file->ImageCount, 2 * n - 2);
    // About 5 s a lap.
    EXPECT_NEAR(file->ImageCount * SWEEP_GIF_DELAY / 100.0, 5, 0.5);
    // The loop, byte for byte, right after the header and the 256 colours:
    // an application extension (21 FF), "NETSCAPE2.0", then the sub-block of
    // 3 bytes, 1 and a loop count of 0 (for ever), and the terminator.
    static const char LOOP[] = "\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00";
    const size_t loop_at = 6 + 7 + 3 * 256;  // "GIF89a", the screen, the colours
    ASSERT_GT(gif.size(), loop_at + sizeof LOOP - 1);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_TRUE(gif.compare(loop_at, sizeof LOOP - 1, std::string(LOOP, sizeof LOOP - 1)) == 0)
        << "no loop extension of count 0 after the colours";

    for (int k = 0; k < file->ImageCount; k++) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(file, k, &control), GIF_OK) << "frame " << k;
        EXPECT_EQ(control.DelayTime, SWEEP_GIF_DELAY) << "frame " << k;
        // The way back shows the way out again, in reverse.
        if (k >= n)
            EXPECT_TRUE(pixels_of(file->SavedImages[k]) == pixels_of(file->SavedImages[2 * n - 2 - k]))
                << "frame " << k;
    }
    // Every frame shows the figure; the start pose crosses nowhere, the last
    // pose does, and the marks show it.
    for (int k : {0, n - 1}) {
        std::string pixels = pixels_of(file->SavedImages[k]);
        EXPECT_NE(pixels.find((char)COLOUR_MAGENTA), std::string::npos) << "frame " << k;
        EXPECT_NE(pixels.find((char)COLOUR_BLUE), std::string::npos) << "frame " << k;
        EXPECT_EQ(pixels.find((char)COLOUR_CROSSING) != std::string::npos, k == n - 1) << "frame " << k;
    }
    DGifCloseFile(file, &status);
}

// Frame k shows pose k of the way out, and the way back the same poses in
// reverse, each labelled with its own bend: every frame is compared with the
// cells drawn for its pose through the one view that fits the whole sweep,
// the label written here from the pose.
TEST_F(SweepGif, EachFrameShowsItsPoseAndItsBend)
{
    PALETTE palette;
    get_placement_palette(palette);
    std::string gif, error;
    ASSERT_TRUE(encode_sweep_gif(*out, *bind, SHEET_JOINT, palette, &gif, &error)) << error;
    Reader reader = {&gif, 0};
    int status = 0;
    GifFileType *file = DGifOpen(&reader, read_bytes, &status);
    ASSERT_NE(file, nullptr) << GifErrorString(status);
    ASSERT_EQ(DGifSlurp(file), GIF_OK) << GifErrorString(file->Error);
    int n = (int)out->size();
    ASSERT_EQ(file->ImageCount, 2 * n - 2);

    std::vector<Placement> placements(n * SHEET_COLUMNS);
    for (int k = 0; k < n; k++)
        for (int m = 0; m < SHEET_COLUMNS; m++)
            place_and_measure(sheet_methods[m], *(*out)[k], *bind, &placements[k * SHEET_COLUMNS + m]);
    FigureView view = fit_view(placements.data(), (int)placements.size(), SHEET_CELL_W, SHEET_CELL_H);
    BITMAP *expected = create_bitmap_ex(8, SHEET_COLUMNS * SHEET_CELL_W, SHEET_CELL_H);
    SheetFlags saved = begin_sheet_drawing(figure, SHEET_JOINT, FILL_CHECKER);  // the GIF carries the checker
    for (int k = 0; k < file->ImageCount; k++) {
        int shown = k < n ? k : 2 * n - 2 - k;
        const Pose &pose = *(*out)[shown];
        char label[64];
        snprintf(label, sizeof label, "bend %.1f deg%s", joint_bend(pose_angle(pose, SHEET_JOINT)),
                 pose_past_limit(pose) ? ", past limit" : "");
        clear_to_color(expected, COLOUR_WHITE);
        ASSERT_TRUE(draw_cell_row(expected, 0, &placements[shown * SHEET_COLUMNS], SHEET_COLUMNS, view, label));
        std::string drawn;
        for (int y = 0; y < expected->h; y++)
            drawn.append(reinterpret_cast<const char *>(expected->line[y]), (size_t)expected->w);
        ASSERT_TRUE(pixels_of(file->SavedImages[k]) == drawn)
            << "frame " << k << " is not pose " << shown << " (" << label << ")";
    }
    end_sheet_drawing(saved);
    destroy_bitmap(expected);
    DGifCloseFile(file, &status);
}

}  // namespace
