// velloran-live's command line: the sizes it takes and the ones it refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/live_state.h"
#include "live/options.h"

namespace {

// One command line and what the parser must make of it. For the help and version results only the
// result itself is compared, so the sizes and the text of those rows are placeholders. The name
// becomes part of the test's name, where gtest takes only letters, digits and underscores and
// wants no name twice in the table.
struct OptionsRow {
    const char *name;
    std::vector<const char *> args;
    OptionsResult result;
    int width, height;       // for OPTIONS_RUN
    const char *error_part;  // in the error line, for OPTIONS_BAD; the figure file for OPTIONS_RUN
};

// Each row runs as a test of its own, so one failing row doesn't hide the rows after it.
class ParseOptions : public testing::TestWithParam<OptionsRow> {};

// Runs the parser once on the row and then looks only at the outputs that belong to the result:
// size and figure for a run, the error line for a refusal.
TEST_P(ParseOptions, GivesTheResultSizeAndError)
{
    const OptionsRow &row = GetParam();
    // The program name takes the first place, as in main, and is counted: the row "size" passes
    // three arguments.
    std::vector<const char *> argv = {"velloran-live"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    // Filled with values that no row expects, so a field the parser leaves untouched on a run
    // shows up. The row "none" therefore also proves that the parser writes the default size and
    // clears the figure itself.
    LiveOptions options = {-1, -1, "stale"};
    std::string error;
    OptionsResult result = parse_live_options((int)argv.size(), argv.data(), &options, &error);
    // Fatal, because the checks below mean something only once the result is the expected one.
    ASSERT_EQ(result, row.result) << error;
    if (result == OPTIONS_RUN) {
        EXPECT_EQ(options.width, row.width);
        EXPECT_EQ(options.height, row.height);
        EXPECT_EQ(options.figure, row.error_part);
    }
    if (result == OPTIONS_BAD) {
        // Only a part is looked for, so the rest of the message may be reworded without touching
        // the table.
        EXPECT_NE(error.find(row.error_part), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

// The size rows sit on both sides of each limit: 640x480 is taken while 639 wide or 479 high is
// refused, and 32767 is taken while 32768 is refused. Digits have a limit of their own: up to six
// are read as a number, so 100000 is "larger" and 000640 is 640, but seven make a "bad size". A
// repeated option takes its last value, and an unknown option ahead of --help still gives the
// error. The defaults are written out as numbers, so changing them means changing these rows.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseOptions,
    testing::Values(
        OptionsRow{"none", {}, OPTIONS_RUN, 1280, 720, ""},
        OptionsRow{"size", {"--size", "1920x1080"}, OPTIONS_RUN, 1920, 1080, ""},
        OptionsRow{"size_equals", {"--size=800x600"}, OPTIONS_RUN, 800, 600, ""},
        OptionsRow{"smallest", {"--size", "640x480"}, OPTIONS_RUN, 640, 480, ""},
        OptionsRow{"largest", {"--size", "32767x32767"}, OPTIONS_RUN, 32767, 32767, ""},
        OptionsRow{"last_size_wins", {"--size", "800x600", "--size=1024x768"}, OPTIONS_RUN, 1024, 768, ""},
        OptionsRow{"figure", {"--figure", "arm.json"}, OPTIONS_RUN, 1280, 720, "arm.json"},
        OptionsRow{"figure_equals", {"--figure=a b.json", "--size", "800x600"}, OPTIONS_RUN, 800, 600, "a b.json"},
        OptionsRow{
            "last_figure_wins", {"--figure", "arm.json", "--figure=eel.json"}, OPTIONS_RUN, 1280, 720, "eel.json"},
        OptionsRow{"figure_no_value", {"--figure"}, OPTIONS_BAD, 0, 0, "--figure needs a file name"},
        OptionsRow{"help", {"--help"}, OPTIONS_HELP, 0, 0, ""},
        OptionsRow{"help_after_size", {"--size", "800x600", "--help"}, OPTIONS_HELP, 0, 0, ""},
        OptionsRow{"version", {"--version"}, OPTIONS_VERSION, 0, 0, ""},
        OptionsRow{"too_narrow", {"--size", "639x480"}, OPTIONS_BAD, 0, 0, "smaller than 640x480"},
        OptionsRow{"too_low", {"--size", "640x479"}, OPTIONS_BAD, 0, 0, "smaller than 640x480"},
        OptionsRow{"too_wide", {"--size", "32768x720"}, OPTIONS_BAD, 0, 0, "larger"},
        OptionsRow{"no_value", {"--size"}, OPTIONS_BAD, 0, 0, "--size needs a value"},
        OptionsRow{"empty", {"--size="}, OPTIONS_BAD, 0, 0, "bad size ''"},
        OptionsRow{"no_height", {"--size", "800x"}, OPTIONS_BAD, 0, 0, "bad size '800x'"},
        OptionsRow{"capital_x", {"--size", "800X600"}, OPTIONS_BAD, 0, 0, "bad size"},
        OptionsRow{"signed", {"--size", "-800x600"}, OPTIONS_BAD, 0, 0, "bad size"},
        OptionsRow{"trailing", {"--size", "800x600x8"}, OPTIONS_BAD, 0, 0, "bad size"},
        OptionsRow{"spaces", {"--size", " 800x600"}, OPTIONS_BAD, 0, 0, "bad size"},
        OptionsRow{"six_digits", {"--size", "100000x720"}, OPTIONS_BAD, 0, 0, "larger"},
        OptionsRow{"six_digit_height", {"--size", "1280x999999"}, OPTIONS_BAD, 0, 0, "larger"},
        OptionsRow{"six_digits_zero_led", {"--size", "000640x000480"}, OPTIONS_RUN, 640, 480, ""},
        OptionsRow{"seven_digits", {"--size", "1000000x720"}, OPTIONS_BAD, 0, 0, "bad size"},
        OptionsRow{"huge", {"--size", "99999999999x600"}, OPTIONS_BAD, 0, 0, "bad size"},
        OptionsRow{"unknown", {"--fullscreen"}, OPTIONS_BAD, 0, 0, "unknown option '--fullscreen'"},
        OptionsRow{"bad_before_help", {"--bogus", "--help"}, OPTIONS_BAD, 0, 0, "'--bogus'"},
        OptionsRow{"argument", {"800x600"}, OPTIONS_BAD, 0, 0, "unexpected argument '800x600'"}),
    [](const testing::TestParamInfo<OptionsRow> &info) { return std::string(info.param.name); });

// The help names every key the viewer adds to the demo's, the four panes
// with each kind of weights W gives and ddm's with each, this test's own
// copy as the check.
TEST(LiveHelp, StartsWithTheUsageAndNamesTheExtraKeysAndThePanes)
{
    std::string help = live_help_text();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(help.rfind(LIVE_USAGE "\n", 0), 0u) << help;
    // The one-letter keys are looked for with two spaces before and one after, so that a capital
    // inside a word doesn't count as the key's entry. The pane lines include their column spacing
    // and line end, so a change of layout fails here too.
    for (const char *part :
         {"--size WxH", "--figure FILE", "5 to 9", "Tab", "  L ", "  R ", "  P ", "  M ", "  W ", "  D ", "  H ",
          "  I ", "velloran-live-NNN.png", "  zones   demo, lbs, dqs, cor\n",
          "  heat    demo, lbs-heat, dqs-heat, cor-heat\n", "  bbw     demo, lbs-bbw, dqs-bbw, cor-bbw\n",
          "  dist    demo, lbs-dist, dqs-dist, cor-dist\n", "  file    demo, lbs-file, dqs-file, cor-file\n",
          "last pane: ddm, ddm-heat, ddm-bbw, ddm-dist, ddm-file\n"})
        EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
    // Compared with fixed start values, not with a copy taken before the call, so a test that
    // moves these globals in the same process has to put them back.
    EXPECT_EQ(live_weight_kind, WEIGHTS_ZONES);  // the switches as they were
    EXPECT_EQ(live_ddm_pane, 0);
}

}  // namespace
