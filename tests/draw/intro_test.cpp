// The help screen: its texts against the library's own rendering, the
// blinking prompt, and the wait for a key. The library's key buffer works
// without a keyboard driver, so keys are put in with simulate_keypress, from
// the fake screen's vsync where they must arrive during the wait.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/intro.h"
#include "draw/view.h"
#include "support/demo_state.h"

namespace {

const char *const PROMPT = "Press any key to start";
const int PROMPT_Y = 152;
const int SPACE_KEY = (KEY_SPACE << 8) | ' ';

struct HelpText {
    const char *text;
    int x, y, colour;
};

const HelpText HELP_TEXTS[] = {
    {"During the demo:", 0, 16, COLOUR_MAGENTA},
    {"Press            to zoom in", 0, 32, COLOUR_RED},
    {"+ (keypad)", 48, 32, COLOUR_GREEN},
    {"Press            to zoom out", 0, 40, COLOUR_RED},
    {"- (keypad)", 48, 40, COLOUR_GREEN},
    {"Use the        to displace the object", 0, 56, COLOUR_RED},
    {"arrows", 64, 56, COLOUR_GREEN},
    {"Use                 to rotate bone", 0, 64, COLOUR_RED},
    {"PageUp/PageDown", 32, 64, COLOUR_GREEN},
    {"Press    to toggle from front to back joint rotation", 0, 80, COLOUR_RED},
    {"F1", 48, 80, COLOUR_GREEN},
    {"Press    to toggle display of bones", 0, 88, COLOUR_RED},
    {"F2", 48, 88, COLOUR_GREEN},
    {"Press    to toggle display of skin", 0, 96, COLOUR_RED},
    {"F3", 48, 96, COLOUR_GREEN},
    {"Press    to toggle automatic control", 0, 104, COLOUR_RED},
    {"F4", 48, 104, COLOUR_GREEN},
    {"Press a number to select a bone", 0, 120, COLOUR_RED},
    {"Hold down       and         for speed", 0, 136, COLOUR_RED},
    {"SHIFT", 80, 136, COLOUR_GREEN},
    {"CONTROL", 160, 136, COLOUR_GREEN},
    {"Press ESC to quit", 0, 144, COLOUR_GREEN},
};

// The help screen without its prompt, as the library draws it on white.
BITMAP *expected_help(int w, int h, int title_x)
{
    BITMAP *bitmap = create_bitmap(w, h);
    clear_bitmap(bitmap);
    textout_ex(bitmap, font, "Velloran Demo", title_x, 0, COLOUR_BLACK, -1);
    for (const HelpText &help : HELP_TEXTS)
        textout_ex(bitmap, font, help.text, help.x, help.y, help.colour, -1);
    return bitmap;
}

// What the vsync hook does: the counter values to set, one per call, and the
// call at which a key arrives; what it saw on the screen at each call.
struct Wait {
    std::vector<int> counts;
    int key_at = 1;
    BITMAP *help = nullptr;          // the screen without prompt
    BITMAP *prompt_shown = nullptr;  // the same with the black prompt
    std::string seen;                // per call: P prompt shown, - not, ? other
    std::string first_call_difference;
};
Wait intro_wait;

char prompt_state()
{
    if (bitmap_difference(screen, intro_wait.help).empty())
        return '-';
    if (bitmap_difference(screen, intro_wait.prompt_shown).empty())
        return 'P';
    return '?';
}

void on_vsync()
{
    int call = FakeScreen::vsync_calls;
    if (call == 1)
        intro_wait.first_call_difference = bitmap_difference(screen, intro_wait.help);
    intro_wait.seen += prompt_state();
    if (call <= (int)intro_wait.counts.size())
        retrace_count = intro_wait.counts[call - 1];
    // The cap keeps a broken wait from running for ever.
    if (call == intro_wait.key_at || call == 1000)
        simulate_keypress(SPACE_KEY);
}

class ShowIntro : public testing::Test {
  protected:
    void SetUp() override
    {
        reset_demo_state();
        start_over();
    }

    void TearDown() override
    {
        start_over();
    }

    // An empty key buffer, the counter at 0 and no hook plan.
    void start_over()
    {
        clear_keybuf();
        retrace_count = 0;
        if (intro_wait.help)
            destroy_bitmap(intro_wait.help);
        if (intro_wait.prompt_shown)
            destroy_bitmap(intro_wait.prompt_shown);
        intro_wait = Wait();
    }

    // Runs show_intro on a fake screen of the given size.
    void run(FakeScreen &fake, int title_x)
    {
        intro_wait.help = expected_help(fake.bitmap->w, fake.bitmap->h, title_x);
        intro_wait.prompt_shown = expected_help(fake.bitmap->w, fake.bitmap->h, title_x);
        textout_ex(intro_wait.prompt_shown, font, PROMPT, 0, PROMPT_Y, COLOUR_BLACK, -1);
        FakeScreen::on_vsync = on_vsync;
        show_intro();
        FakeScreen::on_vsync = nullptr;
    }
};

TEST_F(ShowIntro, DrawsEveryTextAtItsPlace)
{
    struct Row {
        int w, h, title_x;
        int count;  // retrace_count while the prompt is drawn
        bool prompt_shown;
    };
    const Row rows[] = {
        {320, 200, 108, 32, false},
        {320, 200, 108, 0, true},
        {640, 480, 268, 31, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h) + ", count " + std::to_string(row.count));
        start_over();
        FakeScreen fake(row.w, row.h);
        intro_wait.counts = {row.count};
        run(fake, row.title_x);
        EXPECT_EQ(FakeScreen::vsync_calls, 1);
        EXPECT_EQ(bitmap_difference(screen, row.prompt_shown ? intro_wait.prompt_shown : intro_wait.help), "");
    }
}

// The prompt is drawn after each vsync, black while bit 5 of the counter is
// clear and wiped white while it is set; none is drawn before the first vsync.
TEST_F(ShowIntro, PromptBlinksWithBitFiveOfTheCounter)
{
    FakeScreen fake(320, 200);
    intro_wait.counts = {0, 31, 32, 63, 64, 95, 96, 1000, 991, -1, -32, -33, 0x7fffffdf};
    intro_wait.key_at = (int)intro_wait.counts.size();
    run(fake, 108);
    intro_wait.seen += prompt_state();  // after the last vsync
    EXPECT_EQ(intro_wait.first_call_difference, "");
    // The first mark is the screen before any prompt, each later one the
    // prompt drawn for the count before it.
    EXPECT_EQ(intro_wait.seen, "-PP--PP--P--PP");
    EXPECT_EQ(FakeScreen::vsync_calls, (int)intro_wait.counts.size());
}

// A key already in the buffer is thrown away; the one that ends the wait is
// left in it.
TEST_F(ShowIntro, WaitsForAKeyPressedDuringTheWait)
{
    struct Row {
        const char *name;
        bool key_before;
        int key_at;
    };
    const Row rows[] = {
        {"key before the call, another at the third vsync", true, 3},
        {"no key before, one at the first vsync", false, 1},
        {"no key before, one at the fifth vsync", false, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        start_over();
        FakeScreen fake(320, 200);
        if (row.key_before)
            simulate_keypress(SPACE_KEY);
        intro_wait.key_at = row.key_at;
        run(fake, 108);
        EXPECT_EQ(FakeScreen::vsync_calls, row.key_at);
        EXPECT_TRUE(keypressed());
    }
}

}  // namespace
