// The manual pages (dist/*.scd) against the programs: every limit a page
// states is the program's own constant, and velloran-compare's page names
// every file the program writes and every method, so that a program
// changed without its page fails here.

#include <gtest/gtest.h>
#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "compare/poses.h"
#include "compare/sheet.h"
#include "figure/figure_file.h"
#include "skinning/skinning.h"
#include "live/options.h"
#include "model/rotate.h"
#include "platform/i_system.h"

namespace {

// A page's source as it stands.
std::string page_source(const std::string &page)
{
    std::ifstream in(std::string(DIST_DIR) + "/" + page);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page's words with every run of blanks, tabs and line ends made one
// blank, as the reader sees the filled text.
std::string page_words(const std::string &page)
{
    std::string words;
    for (char c : page_source(page)) {
        bool blank = c == ' ' || c == '\t' || c == '\n';
        if (!blank)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    return words;
}

std::string format(const char *pattern, int a, int b = 0)
{
    char text[160];
    snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// A length as the page writes it, "0.000001".
std::string six_places(double value)
{
    char text[32];
    snprintf(text, sizeof text, "%.6f", value);
    return text;
}

// The sheet's bends as the page lists them: "0, 60, 90, 125 and 150".
std::string sheet_bend_list()
{
    double bends[SHEET_ROWS];
    sheet_row_bends(JOINT_LIMIT, bends);
    std::string list;
    for (int r = 0; r < SHEET_ROWS; r++)
        list += (r == 0 ? "" : r == SHEET_ROWS - 1 ? " and " : ", ") + format("%d", (int)bends[r]);
    return list;
}

TEST(ManualPages, StateTheProgramsOwnLimits)
{
    struct Fact {
        const char *page;
        std::string text;
    };
    const Fact facts[] = {
        {"velloran-live.1.scd", format("at least %dx%d", LIVE_MIN_W, LIVE_MIN_H)},
        {"velloran-live.1.scd", format("The default is %dx%d.", LIVE_DEFAULT_W, LIVE_DEFAULT_H)},
        {"velloran-live.1.scd", format("at most %d on either side", LIVE_MAX_SIDE)},
        {"velloran-demo.6.scd", format("closes no further than about %d degrees", JOINT_LIMIT)},
        {"velloran-demo.6.scd", format("updates run %d times a second", I_TICKS_PER_SECOND)},
        {"velloran-compare.1.scd", "bent by about " + sheet_bend_list() + " degrees"},
        {"velloran-compare.1.scd", format("to %d degrees and back", (int)(180 - STRESS_END_ANGLE))},
        {"velloran-compare.1.scd", format("2 <= N <= %d", FIGURE_MAX_BONES)},
        {"velloran-compare.1.scd", format("in whole degrees, 0 to %d", FIGURE_MAX_LIMIT)},
        {"velloran-compare.1.scd", format("The skin, %d to %d points", FIGURE_MIN_POINTS, FIGURE_MAX_POINTS)},
        {"velloran-compare.1.scd",
         format("lies from -%d to %d.", (int)FIGURE_MAX_COORDINATE, (int)FIGURE_MAX_COORDINATE)},
        {"velloran-compare.1.scd", "is at least " + six_places(FIGURE_MIN_BONE_LENGTH) + " long"},
        {"velloran-compare.1.scd", format("larger than %d MiB", (int)(FIGURE_MAX_BYTES >> 20))},
        {"velloran-compare.1.scd", format("nested more than %d deep", FIGURE_MAX_DEPTH)},
        {"velloran-compare.1.scd", format("cut after %d characters", FIGURE_SHOWN_CHARS)},
        {"velloran-compare.1.scd", format("at most %d vertices", FIGURE_MAX_MESH_VERTICES)},
    };
    for (const Fact &fact : facts)
        EXPECT_NE(page_words(fact.page).find(fact.text), std::string::npos)
            << fact.page << " lacks: " << fact.text;
    // The viewer's --help gives the same limits.
    std::string help = live_help_text();
    EXPECT_NE(help.find(format("at least %dx%d", LIVE_MIN_W, LIVE_MIN_H)), std::string::npos) << help;
    EXPECT_NE(help.find(format("(default %dx%d)", LIVE_DEFAULT_W, LIVE_DEFAULT_H)), std::string::npos) << help;
}

// The files a run of velloran-compare leaves in a new folder.
std::set<std::string> files_written()
{
    char folder[] = "/tmp/compare-page-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    std::string command = std::string("'") + COMPARE_PROGRAM + "' '" + folder + "' >/dev/null";
    EXPECT_EQ(system(command.c_str()), 0);
    std::set<std::string> names;
    DIR *dir = opendir(folder);
    while (dirent *entry = dir ? readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
            unlink((std::string(folder) + "/" + name).c_str());
        }
    }
    if (dir)
        closedir(dir);
    rmdir(folder);
    return names;
}

TEST(ManualPages, NameEveryFileTheComparisonWritesAndEveryMethod)
{
    std::set<std::string> files = files_written();
    ASSERT_GE(files.size(), 3u);
    std::string compare = page_source("velloran-compare.1.scd");
    for (const std::string &name : files)
        EXPECT_NE(compare.find("\n*" + name + "*\n\t"), std::string::npos) << "velloran-compare(1) lacks " << name;
    for (const char *page : {"velloran-compare.1.scd", "velloran-live.1.scd"})
        for (int m = 0; m < METHOD_COUNT; m++)
            EXPECT_NE(page_words(page).find(std::string("(") + method_names[m] + ")"), std::string::npos)
                << page << " lacks " << method_names[m];
}

// The single letters a text lists as keys: in --help, a line "  X   what it
// does"; in a page, a line "*X*" above its description.
std::set<char> help_letter_keys(const std::string &help)
{
    std::set<char> keys;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 4 && line.compare(0, 2, "  ") == 0 && isupper((unsigned char)line[2]) && line[3] == ' ')
            keys.insert(line[2]);
    return keys;
}

std::set<char> page_letter_keys(const std::string &page)
{
    std::set<char> keys;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);)
        if (line.size() == 3 && line[0] == '*' && isupper((unsigned char)line[1]) && line[2] == '*')
            keys.insert(line[1]);
    return keys;
}

TEST(ManualPages, TheViewersPageAndHelpGiveTheSameLetterKeys)
{
    std::set<char> help = help_letter_keys(live_help_text());
    std::set<char> page = page_letter_keys(page_source("velloran-live.1.scd"));
    for (char key : {'L', 'R', 'P', 'M', 'W', 'D', 'H'})
        EXPECT_EQ(help.count(key), 1u) << "--help lacks " << key;
    EXPECT_EQ(help, page) << "velloran-live(1) and its --help list different keys";
}

}  // namespace
