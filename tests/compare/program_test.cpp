// The comparison program as a whole: the same bytes on every run, and a
// clean refusal of an output folder it cannot use.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "compare/output.h"
#include "support/folder_files.h"
#include "version.h"

namespace {

struct ProgramRun {
    int status;          // exit status, or -1 when it did not exit normally
    std::string errors;  // what it printed on stderr
    std::string output;  // what it printed on stdout
};

// Reads a temporary file made by run_program and removes it.
std::string take_file(const char *path)
{
    std::string text = contents(path);
    unlink(path);
    return text;
}

// Runs the program with the given argument string (already shell-quoted).
ProgramRun run_program(const std::string &arguments)
{
    char error_path[] = "/tmp/compare-stderr-XXXXXX";
    char output_path[] = "/tmp/compare-stdout-XXXXXX";
    close(mkstemp(error_path));
    close(mkstemp(output_path));
    std::string command = std::string("'") + COMPARE_PROGRAM + "' " + arguments + " >'" + output_path +
                          "' 2>'" + error_path + "'";
    int raw = system(command.c_str());
    std::string errors = take_file(error_path);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, errors, take_file(output_path)};
}

std::string make_folder()
{
    char path[] = "/tmp/compare-out-XXXXXX";
    return mkdtemp(path);
}

// Everything a run writes.
const std::set<std::string> OUTPUTS = {"poses.csv", "sheet.png", "sweep.gif"};

TEST(Program, TwoRunsWriteTheSameFiles)
{
    std::string first = make_folder(), second = make_folder();
    ASSERT_EQ(run_program("'" + first + "'").status, 0);
    ASSERT_EQ(run_program("'" + second + "'").status, 0);
    EXPECT_EQ(files_in(first), OUTPUTS);
    EXPECT_EQ(files_in(second), OUTPUTS);

    std::string table = contents(first + "/poses.csv");
    EXPECT_EQ(table.rfind("set,pose,angle0,angle1,angle2,method,crossings,area_ratio\n", 0), 0u);
    EXPECT_NE(table.find("\nsweep,0,149.036240,139.398712,143.130096,lbs,0,1.000000\n"), std::string::npos);
    EXPECT_TRUE(table == contents(second + "/poses.csv")) << "poses.csv differs between runs";
    EXPECT_TRUE(contents(first + "/sheet.png") == contents(second + "/sheet.png"));
    // A PNG, as the library's addon writes it.
    EXPECT_EQ(contents(first + "/sheet.png").substr(1, 3), "PNG");
    std::string gif = contents(first + "/sweep.gif");
    EXPECT_TRUE(gif == contents(second + "/sweep.gif")) << "sweep.gif differs between runs";
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_LE(gif.size(), 3u << 20);
    remove_folder(first);
    remove_folder(second);
}

TEST(Program, RefusesAnOutputFolderItCannotUse)
{
    std::string parent = make_folder();
    std::string file = parent + "/plain-file";
    std::ofstream(file) << "not a folder\n";
    std::string locked = parent + "/locked";
    mkdir(locked.c_str(), 0555);
    // Root may write anywhere the mode forbids; /proc takes no new files
    // from anyone.
    std::string unwritable = geteuid() == 0 ? "/proc" : locked;

    struct BadFolder {
        const char *name;
        std::string folder;
    };
    const BadFolder cases[] = {
        {"missing", parent + "/no-such-folder"},
        {"not_a_folder", file},
        {"unwritable", unwritable},
    };
    for (const BadFolder &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun run = run_program("'" + c.folder + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors.rfind("velloran-compare: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.folder), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "not one line: " << run.errors;
        for (const std::string &name : files_in(c.folder))
            for (const std::string &output : OUTPUTS)
                EXPECT_NE(name.rfind(output, 0), 0u) << name;
    }
    EXPECT_EQ(files_in(parent), (std::set<std::string>{"plain-file", "locked"}));
    rmdir(locked.c_str());
    remove_folder(parent);
}

// A file that cannot be put in place: what was written under a temporary
// name goes again.
TEST(Program, LeavesNoTemporaryFileWhenARenameFails)
{
    std::string folder = make_folder();
    std::string blocker = folder + "/sheet.png";
    mkdir(blocker.c_str(), 0755);
    ProgramRun run = run_program("'" + folder + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("sheet.png"), std::string::npos) << run.errors;
    for (const std::string &name : files_in(folder))
        EXPECT_NE(name.rfind(TEMPORARY_PREFIX, 0), 0u) << name;
    rmdir(blocker.c_str());
    remove_folder(folder);
}

const char USAGE[] =
    "usage: velloran-compare [--figure FILE] [--joint K] OUT_DIR\n"
    "       velloran-compare --write-figure FILE\n";

TEST(Program, WantsExactlyOneFolder)
{
    for (const char *arguments : {"", "/tmp /tmp", "-- /tmp /tmp"}) {
        ProgramRun run = run_program(arguments);
        EXPECT_EQ(run.status, 2) << "arguments: " << arguments;
        EXPECT_EQ(run.errors, USAGE);
    }
}

// --help and --version answer on stdout and write nothing; anything else
// that looks like an option is refused with the usage line, and "--" lets a
// folder whose name starts with a dash through.
TEST(Program, AnswersItsOptions)
{
    std::string folder = make_folder();
    ASSERT_EQ(chdir(folder.c_str()), 0);

    ProgramRun help = run_program("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind(USAGE, 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
    EXPECT_EQ(help.errors, "");

    ProgramRun version = run_program("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "velloran-compare " VELLORAN_VERSION "\n");
    EXPECT_EQ(version.errors, "");

    ProgramRun unknown = run_program("--verbose");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.errors, std::string("velloran-compare: unknown option --verbose\n") + USAGE);
    EXPECT_EQ(files_in(folder), std::set<std::string>{});

    mkdir("-out", 0755);
    EXPECT_EQ(run_program("-- -out").status, 0);
    EXPECT_EQ(files_in(folder + "/-out"), OUTPUTS);
    remove_folder(folder + "/-out");
    ASSERT_EQ(chdir("/"), 0);
    remove_folder(folder);
}

}  // namespace
