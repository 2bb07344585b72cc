// The P key's files: the next free name, never a file replaced, nothing
// half-written or temporary left behind.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include <allegro.h>
#include <loadpng.h>

#include "compare/sheet.h"
#include "live/snapshot.h"
#include "support/demo_state.h"
#include "support/folder_files.h"

namespace {

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the caller goes on. An empty text still creates the file, which is enough to take a name.
void write_file(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// gtest builds a new fixture for each test, so every test starts with an empty folder of its own
// and a newly drawn frame.
struct SnapshotFixture : testing::Test {
    std::string dir;
    BITMAP *frame = nullptr;
    PALETTE palette;

    void SetUp() override
    {
        init_library_for_tests();
        // mkdtemp writes the folder's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char path[] = "/tmp/live-snapshot-XXXXXX";
        dir = mkdtemp(path);
        // Eight bits per pixel: the pixels are palette entries, and the palette goes to the saver
        // separately.
        frame = create_bitmap_ex(8, 64, 48);
        clear_to_color(frame, 0);
        // An off-centre block, both corners included (21 by 11 pixels), so a blank or shifted
        // picture would differ from the frame.
        rectfill(frame, 10, 10, 30, 20, 5);
        get_placement_palette(palette);
    }

    // Runs after a failed assertion in the test body too, so the folder goes either way.
    void TearDown() override
    {
        destroy_bitmap(frame);
        remove_folder(dir);
    }

    // The saved file decodes to the frame's pixels.
    void expect_frame_in(const std::string &name)
    {
        PALETTE read;
        BITMAP *png = load_png((dir + "/" + name).c_str(), read);
        // Leaves only this helper when it fails; the calling test carries on.
        ASSERT_NE(png, nullptr) << name;
        EXPECT_EQ(bitmap_difference(png, frame), "");
        destroy_bitmap(png);
    }
};

// The first save takes 001 and the second finds 002 taken, so it writes 003 and leaves the counter
// at 4, one past the name used.
TEST_F(SnapshotFixture, NamesInOrderSkippingTakenOnesAndKeepingThem)
{
    EXPECT_EQ(snapshot_name(1), "velloran-live-001.png");
    EXPECT_EQ(snapshot_name(SNAPSHOT_LAST), "velloran-live-999.png");
    write_file(dir + "/velloran-live-002.png", "not mine");

    int next = 1;
    std::string name, error;
    ASSERT_TRUE(save_snapshot(dir, frame, palette, &next, &name, &error)) << error;
    EXPECT_EQ(name, "velloran-live-001.png");
    ASSERT_TRUE(save_snapshot(dir, frame, palette, &next, &name, &error)) << error;
    EXPECT_EQ(name, "velloran-live-003.png");
    EXPECT_EQ(next, 4);

    EXPECT_EQ(files_in(dir),
              (std::set<std::string>{"velloran-live-001.png", "velloran-live-002.png", "velloran-live-003.png"}));
    EXPECT_EQ(contents(dir + "/velloran-live-002.png"), "not mine");
    expect_frame_in("velloran-live-001.png");
    expect_frame_in("velloran-live-003.png");
}

// The search only goes upwards from the counter: 001 to 998 are free here, yet the save fails and
// the counter stays at 999.
TEST_F(SnapshotFixture, EveryNameTakenLeavesNothing)
{
    write_file(dir + "/" + snapshot_name(SNAPSHOT_LAST), "last");
    int next = SNAPSHOT_LAST;
    std::string name, error;
    EXPECT_FALSE(save_snapshot(dir, frame, palette, &next, &name, &error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_EQ(next, SNAPSHOT_LAST);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{snapshot_name(SNAPSHOT_LAST)}));
}

// Every name but the series' last is taken: the last one is still used.
TEST_F(SnapshotFixture, TheLastNameIsUsedWhenOnlyItIsFree)
{
    // Takes 001 to 998, so a single call has to step over all of them.
    for (int number = 1; number < SNAPSHOT_LAST; number++)
        write_file(dir + "/" + snapshot_name(number), "");
    int next = 1;
    std::string name, error;
    ASSERT_TRUE(save_snapshot(dir, frame, palette, &next, &name, &error)) << error;
    EXPECT_EQ(name, snapshot_name(SNAPSHOT_LAST));
    // The counter may end one past the series, at 1000.
    EXPECT_EQ(next, SNAPSHOT_LAST + 1);
    EXPECT_EQ(files_in(dir).size(), (size_t)SNAPSHOT_LAST);
    expect_frame_in(snapshot_name(SNAPSHOT_LAST));
    EXPECT_EQ(contents(dir + "/" + snapshot_name(1)), "");
}

// The error has to name the folder.
TEST_F(SnapshotFixture, AFolderThatTakesNoFileGivesOneLine)
{
    int next = 1;
    std::string name, error;
    EXPECT_FALSE(save_snapshot(dir + "/missing", frame, palette, &next, &name, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_TRUE(files_in(dir).empty());
}

}  // namespace
