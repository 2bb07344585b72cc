// The comparison program as a whole: the same bytes on every run, a clean
// refusal of an output folder it cannot use, and the figures it reads: the
// demo's own file current and read back to the same table, every shipped
// figure run through, and a bad file refused with its one line.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/output.h"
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

// Runs the program with the given argument string (already shell-quoted),
// after a shell command if one is given.
ProgramRun run_program(const std::string &arguments, const std::string &before = "")
{
    char error_path[] = "/tmp/compare-stderr-XXXXXX";
    char output_path[] = "/tmp/compare-stdout-XXXXXX";
    close(mkstemp(error_path));
    close(mkstemp(output_path));
    std::string command = before + "'" + COMPARE_PROGRAM + "' " + arguments + " >'" + output_path + "' 2>'" +
                          error_path + "'";
    int raw = system(command.c_str());
    std::string errors = take_file(error_path);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, errors, take_file(output_path)};
}

// The program's arguments for a run whose files only have to be there and
// whole, not of the demo's figure: a straight strip of two bones and ten
// outline points, which the whole program runs through in a fraction of the
// demo's time.
std::string strip_run(const std::string &folder)
{
    return "--figure '" STRIP_FIGURE "' '" + folder + "'";
}

// One method of each kind of weights: every file the program writes, at a
// fifth of a whole run's cost (the ideal, the costliest, left out), for the
// tests of the files rather than of the numbers.
const char EVERY_FILE_METHODS[] = "--methods demo,lbs,lbs-heat,lbs-bbw,lbs-dist ";

// The methods of the tests that compare runs of the demo's figure byte for
// byte. Under the sanitizers a whole run takes six times as long, and every
// path of a run is already taken there by TwoRunsWriteTheSameFiles; those
// tests then run one method of each kind of weights.
#if defined(__SANITIZE_ADDRESS__)
const char SAME_BYTES_METHODS[] = "--methods demo,lbs,lbs-heat,lbs-bbw,lbs-dist ";
#else
const char SAME_BYTES_METHODS[] = "";
#endif

std::string make_folder()
{
    char path[] = "/tmp/compare-out-XXXXXX";
    return mkdtemp(path);
}

// The demo's table as it was before the bbw, dist and arap methods and the
// four columns after area_min: its header and the rows of the nine methods it
// had, each without those columns, hashed (FNV-1a, 64 bits). A change to any
// byte of them changes the hash. (Taken again once ddm came to skip the bones
// a vertex does not feel, which moved the last printed digit of some of its
// huge distortions.)
const uint64_t FIRST_METHODS_HASH = 0x90d6eec1f39f57e1ull;
const int ADDED_COLUMNS = 4;  // skinning, weights, ideal_gap, ideal_energy

uint64_t first_methods_hash(const std::string &table)
{
    const std::set<std::string> first = {"demo",     "lbs",      "dqs",      "cor", "lbs-heat",
                                         "dqs-heat", "cor-heat", "ddm-heat", "ddm"};
    uint64_t hash = 0xcbf29ce484222325ull;
    bool header = true;
    for (size_t at = 0, end; (end = table.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = table.substr(at, end - at);
        size_t cut = line.size();
        for (int k = 0; k < ADDED_COLUMNS && cut != std::string::npos; k++)
            cut = line.rfind(',', cut - 1);
        size_t method = 0;
        for (int k = 0; k < 5; k++)  // the demo's table: set, pose, three angles, then the method
            method = line.find(',', method) + 1;
        if (!header && !first.count(line.substr(method, line.find(',', method) - method)))
            continue;
        header = false;
        for (char c : line.substr(0, cut) + "\n") {
            hash ^= (unsigned char)c;
            hash *= 0x100000001b3ull;
        }
    }
    return hash;
}

// Everything a run writes.
const std::set<std::string> OUTPUTS = {"poses.csv",     "sheet.png",      "sheet-mesh.png", "sheet-heat.png",
                                       "sheet-bbw.png", "sheet-dist.png", "sweep.gif",      "mesh.obj",
                                       "bbw-mesh.obj",  "weights.csv"};

TEST(Program, TwoRunsWriteTheSameFiles)
{
    std::string first = make_folder(), second = make_folder();
    ASSERT_EQ(run_program("'" + first + "'").status, 0);
    ASSERT_EQ(run_program("'" + second + "'").status, 0);
    EXPECT_EQ(files_in(first), OUTPUTS);
    EXPECT_EQ(files_in(second), OUTPUTS);

    std::string table = contents(first + "/poses.csv");
    EXPECT_EQ(table.rfind("set,pose,angle0,angle1,angle2,method,crossings,area_ratio,"
                          "flipped,distortion_mean,distortion_max,conformal_max,area_min,skinning,weights,"
                          "ideal_gap,ideal_energy\n",
                          0),
              0u);
    EXPECT_NE(
        table.find(
            "\nsweep,0,149.036240,139.398712,143.130096,lbs,0,1.000000,0,0.000000,0.000000,1.000000,1.000000,"
            "lbs,zones,0.000000,1.000000\n"),
        std::string::npos);
    EXPECT_NE(table.find("\nsweep,0,149.036240,139.398712,143.130096,ddm-bbw,"), std::string::npos);
    EXPECT_TRUE(table == contents(second + "/poses.csv")) << "poses.csv differs between runs";
    EXPECT_EQ(first_methods_hash(table), FIRST_METHODS_HASH)
        << "the rows of demo, lbs, dqs, cor, the heat methods and ddm changed before the added columns";
    EXPECT_TRUE(contents(first + "/sheet.png") == contents(second + "/sheet.png"));
    EXPECT_TRUE(contents(first + "/sheet-mesh.png") == contents(second + "/sheet-mesh.png"));
    EXPECT_TRUE(contents(first + "/sheet-heat.png") == contents(second + "/sheet-heat.png"));
    EXPECT_TRUE(contents(first + "/sheet-bbw.png") == contents(second + "/sheet-bbw.png"));
    EXPECT_TRUE(contents(first + "/sheet-dist.png") == contents(second + "/sheet-dist.png"));
    EXPECT_TRUE(contents(first + "/mesh.obj") == contents(second + "/mesh.obj"))
        << "mesh.obj differs between runs";
    EXPECT_TRUE(contents(first + "/bbw-mesh.obj") == contents(second + "/bbw-mesh.obj"));
    // Every kind of weights: a row per kind and vertex of mesh.obj, a column
    // per bone.
    std::string weights = contents(first + "/weights.csv"), mesh = contents(first + "/mesh.obj");
    EXPECT_TRUE(weights == contents(second + "/weights.csv")) << "weights.csv differs between runs";
    EXPECT_EQ(weights.rfind("weights,vertex,bone1,bone2,bone3,bone4\nzones,0,", 0), 0u);
    size_t vertices = 0;
    for (size_t at = 0; (at = mesh.find("v ", at)) != std::string::npos; at++)
        vertices += at == 0 || mesh[at - 1] == '\n';
    EXPECT_EQ((size_t)std::count(weights.begin(), weights.end(), '\n'), 4 * vertices + 1);
    for (const char *kind : {"\nheat,0,", "\nbbw,0,", "\ndist,0,"})
        EXPECT_NE(weights.find(kind), std::string::npos) << kind;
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
        {"missing_parent", parent + "/no-such-parent/folder"},
        {"not_a_folder", file},
        {"unwritable", unwritable},
    };
    for (const BadFolder &c : cases) {
        SCOPED_TRACE(c.name);
        // Quiet: a run slower than the status line's 10 s (the sanitizers'
        // build on a loaded machine) would otherwise say how it goes first.
        ProgramRun run = run_program("--quiet " + strip_run(c.folder));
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

// A missing output folder is made, as mkdir makes it, with or without a
// slash at its end; its files are then the whole set.
TEST(Program, MakesAMissingOutputFolder)
{
    std::string parent = make_folder();
    for (const char *name : {"new", "new-with-slash/"}) {
        SCOPED_TRACE(name);
        std::string folder = parent + "/" + name;
        ProgramRun run = run_program(strip_run(folder));
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(files_in(folder), OUTPUTS);
        remove_folder(folder);
    }
    EXPECT_TRUE(files_in(parent).empty());
    remove_folder(parent);
}

// What may stand at a final name instead of an old file of the set.
enum Blocker { DIRECTORY, FIFO, READ_ONLY_FILE, LINK_TO_DIRECTORY, LINK_TO_NOTHING };

struct BlockerRow {
    const char *name;
    Blocker blocker;
    const char *reason;  // in the error line
};

// Puts the blocker at path; false if it could not be made.
bool make_blocker(Blocker blocker, const std::string &path)
{
    switch (blocker) {
    case DIRECTORY:
        return mkdir(path.c_str(), 0755) == 0;
    case FIFO:
        return mkfifo(path.c_str(), 0644) == 0;
    case READ_ONLY_FILE:
        std::ofstream(path) << "kept\n";
        return chmod(path.c_str(), 0444) == 0;
    case LINK_TO_DIRECTORY:
        return symlink("/tmp", path.c_str()) == 0;
    case LINK_TO_NOTHING:
        return symlink("no-such-file", path.c_str()) == 0;
    }
    return false;
}

// The entry at path as lstat sees it: its kind and its inode.
std::pair<mode_t, ino_t> entry(const std::string &path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return {0, 0};
    return {info.st_mode & S_IFMT, info.st_ino};
}

class RefusedName : public testing::TestWithParam<BlockerRow> {};

// A final name that cannot take its file, whichever of the files it is for:
// status 1 and one line naming it, every old file as it was (not one
// replaced, though a rename would have replaced a FIFO or a read-only file
// without a word), the blocker untouched and no temporary file left. A
// read-only file is refused even to root, who could write it: its mode says
// it is kept, as cp and the shell's > would keep it.
TEST_P(RefusedName, LeavesTheOldSetAndTheBlocker)
{
    const BlockerRow &row = GetParam();
    for (const std::string &blocked : OUTPUTS) {
        SCOPED_TRACE(blocked);
        std::string folder = make_folder();
        std::map<std::string, std::pair<mode_t, ino_t>> before;
        for (const std::string &name : OUTPUTS) {
            std::string path = folder + "/" + name;
            if (name == blocked)
                ASSERT_TRUE(make_blocker(row.blocker, path)) << path;
            else
                std::ofstream(path) << "old " << name << "\n";
            before[name] = entry(path);
        }
        ProgramRun run = run_program(EVERY_FILE_METHODS + strip_run(folder));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors,
                  "velloran-compare: cannot replace '" + folder + "/" + blocked + "': " + row.reason + "\n");
        EXPECT_EQ(files_in(folder), OUTPUTS);
        for (const std::string &name : OUTPUTS) {
            EXPECT_EQ(entry(folder + "/" + name), before[name]) << name;
            if (name != blocked)
                EXPECT_EQ(contents(folder + "/" + name), "old " + name + "\n");
        }
        std::string blocker = folder + "/" + blocked;
        if (row.blocker == DIRECTORY)
            rmdir(blocker.c_str());
        remove_folder(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedName,
    testing::Values(BlockerRow{"directory", DIRECTORY, "it is a directory"},
                    BlockerRow{"fifo", FIFO, "it is a FIFO"},
                    BlockerRow{"read_only_file", READ_ONLY_FILE, "it is read-only"},
                    BlockerRow{"link_to_directory", LINK_TO_DIRECTORY, "it is a directory"},
                    BlockerRow{"link_to_nothing", LINK_TO_NOTHING, "it is a symbolic link to nothing"}),
    [](const testing::TestParamInfo<BlockerRow> &info) { return std::string(info.param.name); });

// A symbolic link to a writable file is replaced by the new file, as the
// file itself would be; the file it pointed to stays as it was.
TEST(Program, ReplacesALinkToAFile)
{
    std::string folder = make_folder(), elsewhere = make_folder();
    std::ofstream(elsewhere + "/target") << "elsewhere\n";
    ASSERT_EQ(symlink((elsewhere + "/target").c_str(), (folder + "/sheet.png").c_str()), 0);
    ASSERT_EQ(run_program(strip_run(folder)).status, 0);
    EXPECT_EQ(entry(folder + "/sheet.png").first, (mode_t)S_IFREG);
    EXPECT_EQ(contents(folder + "/sheet.png").substr(1, 3), "PNG");
    EXPECT_EQ(contents(elsewhere + "/target"), "elsewhere\n");
    remove_folder(folder);
    remove_folder(elsewhere);
}

// Every file of a run's folder, by name.
std::map<std::string, std::string> folder_contents(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const std::string &name : files_in(folder))
        files[name] = contents(folder + "/" + name);
    return files;
}

// The width of a PNG, from its header.
unsigned png_width(const std::string &png)
{
    const unsigned char *w = (const unsigned char *)png.data() + 16;
    return png.size() < 24 ? 0 : (unsigned)w[0] << 24 | w[1] << 16 | w[2] << 8 | w[3];
}

// The poses are shared out among the threads, and the pictures drawn beside
// them: whatever the number of threads, every file is the same, byte for
// byte, on the strip and on the demo's own figure.
TEST(Program, WritesTheSameBytesOnAnyNumberOfThreads)
{
    for (const std::string &figure :
         {std::string("--figure '" STRIP_FIGURE "'"), std::string(SAME_BYTES_METHODS)}) {
        SCOPED_TRACE(figure);
        std::map<std::string, std::string> first;
        for (int jobs : {1, 2, 7}) {
            SCOPED_TRACE(jobs);
            std::string folder = make_folder();
            ProgramRun run = run_program(figure + " --quiet --jobs " + std::to_string(jobs) + " '" + folder + "'");
            ASSERT_EQ(run.status, 0) << run.errors;
            std::map<std::string, std::string> files = folder_contents(folder);
            remove_folder(folder);
            EXPECT_EQ(files.size(), OUTPUTS.size());
            if (first.empty())
                first = files;
            for (const auto &file : first)
                EXPECT_TRUE(files[file.first] == file.second) << file.first << " differs";
        }
    }
}

// --methods: the table holds the rows of the methods named, in the order of
// every method's, as the full run has them; each picture only their
// columns, and one with none of them is not written. A name that is no
// method is refused with one line naming them all, and nothing written.
TEST(Program, RunsOnlyTheMethodsAskedFor)
{
    std::string all = make_folder();
    ASSERT_EQ(run_program("--quiet " + strip_run(all)).status, 0);
    std::string full = contents(all + "/poses.csv");
    remove_folder(all);

    struct Choice {
        const char *list;
        std::vector<std::string> rows;           // the methods of the table, in order
        std::map<std::string, unsigned> widths;  // each PNG written, and its width in cells
        bool gif;
    };
    const Choice choices[] = {
        {"dqs,lbs", {"lbs", "dqs"}, {{"sheet.png", 2}, {"sheet-mesh.png", 2}}, true},
        {"ddm,ddm-heat,ddm", {"ddm-heat", "ddm"}, {{"sheet-heat.png", 2}}, false},
        {"demo,cor-heat",
         {"demo", "cor-heat"},
         {{"sheet.png", 1}, {"sheet-mesh.png", 1}, {"sheet-heat.png", 1}},
         true},
    };
    for (const Choice &choice : choices) {
        SCOPED_TRACE(choice.list);
        std::string folder = make_folder();
        ProgramRun run = run_program(std::string("--quiet --methods ") + choice.list + " " + strip_run(folder));
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string table = contents(folder + "/poses.csv"), expected;
        // The full table's lines of those methods, the header kept.
        size_t at = 0;
        while (at < full.size()) {
            size_t end = full.find('\n', at) + 1;
            std::string line = full.substr(at, end - at);
            at = end;
            bool keep = expected.empty();
            // The method's own cell: the fourth, the strip having one inner joint.
            std::string cells[4];
            size_t from = 0;
            for (std::string &cell : cells) {
                size_t comma = line.find(',', from);
                cell = line.substr(from, comma - from);
                from = comma + 1;
            }
            for (const std::string &method : choice.rows)
                keep |= cells[3] == method;
            // Without arap among them there is no ideal to measure against:
            // the last two cells are left empty.
            if (keep && !expected.empty()) {
                size_t gap = line.rfind(',', line.rfind(',') - 1);
                line = line.substr(0, gap) + ",,\n";
            }
            if (keep)
                expected += line;
        }
        EXPECT_TRUE(table == expected) << table.substr(0, 400);
        std::set<std::string> names = {"poses.csv", "mesh.obj", "bbw-mesh.obj", "weights.csv"};
        for (const auto &png : choice.widths) {
            names.insert(png.first);
            EXPECT_EQ(png_width(contents(folder + "/" + png.first)), png.second * 320) << png.first;
        }
        if (choice.gif)
            names.insert("sweep.gif");
        EXPECT_EQ(files_in(folder), names);
        remove_folder(folder);
    }

    std::string folder = make_folder();
    ProgramRun refused = run_program("--methods lbs,lsb " + strip_run(folder));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(
        refused.errors,
        "velloran-compare: --methods lbs,lsb: no method 'lsb'; the methods are demo lbs dqs "
        "cor lbs-heat dqs-heat cor-heat ddm-heat ddm lbs-bbw dqs-bbw cor-bbw ddm-bbw lbs-dist dqs-dist cor-dist "
        "ddm-dist arap lbs-file dqs-file cor-file ddm-file\n");
    EXPECT_EQ(files_in(folder), std::set<std::string>{});
    remove_folder(folder);
}

const char USAGE[] =
    "usage: velloran-compare [--figure FILE] [--joint K] [--methods LIST] [--jobs N] [--quiet] OUT_DIR\n"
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
    EXPECT_EQ(run_program("--quiet --figure '" STRIP_FIGURE "' -- -out").status, 0);
    EXPECT_EQ(files_in(folder + "/-out"), OUTPUTS);
    remove_folder(folder + "/-out");
    ASSERT_EQ(chdir("/"), 0);
    remove_folder(folder);
}

// Writes text to a new file in folder and returns its path.
std::string write_file(const std::string &folder, const std::string &name, const std::string &text)
{
    std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// The file --write-figure writes is the one shipped, and reading it back
// gives the built-in figure's table byte for byte.
TEST(Program, DemoFigureFileIsCurrentAndGivesTheSameTable)
{
    std::string folder = make_folder(), built_in = make_folder(), from_file = make_folder();
    ProgramRun written = run_program("--write-figure '" + folder + "/demo.json'");
    ASSERT_EQ(written.status, 0) << written.errors;
    EXPECT_EQ(contents(folder + "/demo.json"), contents(FIGURES_DIR "/demo.json"))
        << "figures/demo.json is not current: velloran-compare --write-figure figures/demo.json";

    ASSERT_EQ(run_program(SAME_BYTES_METHODS + ("'" + built_in + "'")).status, 0);
    ProgramRun run = run_program(SAME_BYTES_METHODS +
                                 ("--figure '" FIGURES_DIR "/demo.json' '" + from_file + "'"));
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string table = contents(built_in + "/poses.csv");
    EXPECT_FALSE(table.empty());
    EXPECT_TRUE(table == contents(from_file + "/poses.csv"));
    for (const std::string &f : {folder, built_in, from_file})
        remove_folder(f);
}

// Each shipped figure through the whole program: every file written, a
// table with one angle column per inner joint and a row per pose and method.
TEST(Program, RunsEveryShippedFigure)
{
    struct Shipped {
        const char *name;
        int bones;
    };
    for (const Shipped &figure :
         {Shipped{"arm", 3}, Shipped{"tail", 8}, Shipped{"finger", 3}, Shipped{"eel", 16}}) {
        SCOPED_TRACE(figure.name);
        std::string folder = make_folder();
        // Every file, by one method of each kind of weights: the whole set of
        // methods on the eel takes most of a minute, and far more under the
        // sanitizers, for nothing this test looks at.
        ProgramRun run = run_program(std::string(EVERY_FILE_METHODS) + "--quiet --figure '" FIGURES_DIR "/" +
                                     figure.name + ".json' --joint " + std::to_string(figure.bones - 1) + " '" +
                                     folder + "'");
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(files_in(folder), OUTPUTS);
        std::string table = contents(folder + "/poses.csv");
        std::string header = table.substr(0, table.find('\n'));
        std::string expected = "set,pose";
        for (int j = 0; j < figure.bones - 1; j++)
            expected += ",angle" + std::to_string(j);
        EXPECT_EQ(header, expected +
                              ",method,crossings,area_ratio,flipped,distortion_mean,distortion_max,conformal_max,"
                              "area_min,skinning,weights,ideal_gap,ideal_energy");
        remove_folder(folder);
    }
}

// Short of memory, at any of a range of address-space limits, the program
// either runs through or ends with its one line and status 1, writing
// nothing: no abort from std::bad_alloc. (AddressSanitizer reserves more
// address space than any such limit allows, so a sanitized build skips it.)
TEST(Program, EndsWithOneLineWhenMemoryRunsOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits and AddressSanitizer do not mix";
#endif
    int ended = 0;
    for (int megabytes = 16; megabytes <= 44; megabytes += 4) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        std::string folder = make_folder();
        // Quiet: on a loaded machine a run takes over the status line's 10 s,
        // and its line would come before the one the test reads.
        ProgramRun run = run_program("--quiet '" + folder + "'",
                                     "ulimit -v " + std::to_string(megabytes << 10) + "; ");
        if (run.status == 0) {
            EXPECT_EQ(files_in(folder), OUTPUTS);
        } else {
            EXPECT_EQ(run.status, 1) << run.errors;
            EXPECT_EQ(run.errors.rfind("velloran-compare: ", 0), 0u) << run.errors;
            EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "not one line: " << run.errors;
            EXPECT_EQ(files_in(folder), std::set<std::string>{});
            ended++;
        }
        remove_folder(folder);
    }
    EXPECT_GT(ended, 0) << "every limit was enough: try smaller ones";
}

// text given count times, with a comma between.
std::string repeated(const std::string &text, int count)
{
    std::string list;
    for (int i = 0; i < count; i++)
        list += (i ? ", " : "") + text;
    return list;
}

// text with spaces after it to size bytes.
std::string padded(const std::string &text, size_t size)
{
    return text + std::string(size - text.size(), ' ');
}

// A bad figure file or joint: its one line on stderr, status 2, and nothing
// written. The file's lines name the file, then the place in it.
TEST(Program, RefusesABadFigureWithItsOneLine)
{
    const std::string head = R"({"format": "velloran-figure 1", "name": "bad", )";
    const std::string chain = R"("joints": [[0, 0], [2, 0], [4, 0]], )";
    const std::string box = R"("outline": [[0, -1], [4, -1], [4, 1], [0, 1]]})";
    struct BadCase {
        const char *name;
        std::string text;
        std::string line;  // after "FILE"
    };
    const BadCase cases[] = {
        {"syntax", head + chain + "\n" + R"("outline": [[0, -1] [4, -1], [4, 1]]})",
         ":2:21: syntax error while parsing array - unexpected '['; expected ']' (a missing comma?)"},
        {"missing_comma_in_object",
         head + chain + R"("outline": [[0, -1], [4, -1], {"bone": 1 "t": 1, "offset": 1}]})",
         ":1:127: syntax error while parsing object - unexpected string literal; expected '}' (a missing comma?)"},
        {"not_a_number", head + R"("joints": [[0, 0], [2, "0"], [4, 0]], )" + box, ": /joints/1/1: not a number"},
        {"name_not_a_string", R"({"format": "velloran-figure 1", "name": 7, )" + chain + box,
         ": /name: not a name (a string, not empty, with no control characters)"},
        {"name_with_an_escape",
         std::string("{\"format\": \"velloran-figure 1\", \"name\": \"a\\u001b[2Jb\", ") + chain + box,
         ": /name: not a name (a string, not empty, with no control characters)"},
        {"one_bone", head + R"("joints": [[0, 0], [2, 0]], )" + box, ": /joints: 2 joints, not 3 to 65"},
        {"two_points", head + chain + R"("outline": [[0, -1], [4, 1]]})", ": /outline: 2 points, not 3 to 4096"},
        {"zero_length_bone", head + R"("joints": [[0, 0], [2, 0], [2, 0]], )" + box,
         ": /joints/2: the same point as /joints/1, so bone 2 (counted from 1) has no length"},
        {"bone_too_short", head + R"("joints": [[0, 0], [2, 0], [2, 1e-9]], )" + box,
         ": /joints/2: 1e-09 from /joints/1, so bone 2 (counted from 1) is shorter than a bone may be, 1e-06"},
        {"joint_far_out", head + R"("joints": [[-1e308, 0], [2, 0], [4, 0]], )" + box,
         ": /joints/0/0: -1e+308 is out of range: coordinates lie from -1000000 to 1000000"},
        {"point_far_out", head + chain + R"("outline": [[0, -1], [4, -1], [4, 1e19], [0, 1]]})",
         ": /outline/2/1: 1e+19 is out of range: coordinates lie from -1000000 to 1000000"},
        {"point_just_out", head + chain + R"("outline": [[0, -1], [4, -1], [4, 1], [-1000000.0001, 1]]})",
         ": /outline/3/0: -1000000.0001 is out of range: coordinates lie from -1000000 to 1000000"},
        {"point_far_along", head + chain + R"("outline": [[0, -1], [4, -1], [-0.5, 1e308]]})",
         ": /outline/2/1: 1e+308 is out of range: coordinates lie from -1000000 to 1000000"},
        {"t_far_out", head + chain + R"("outline": [[0, -1], [4, -1], {"bone": 1, "t": 1e30, "offset": 1}]})",
         ": /outline/2/t: puts the point at 2e+30, out of range: coordinates lie from -1000000 to 1000000"},
        {"offset_far_out", head + chain + R"("outline": [[0, -1], [4, -1], {"bone": 1, "t": 1, "offset": 1e30}]})",
         ": /outline/2/offset: puts the point at -1e+30, out of range: coordinates lie from -1000000 to 1000000"},
        {"unknown_field", head + chain + R"("colour": "red", )" + box, ": /colour: unknown field"},
        {"long_key_with_escapes", head + chain + "\"\\u001b[31m" + std::string(100000, 'k') + "\": 1, " + box,
         ": /\\u001b[31m" + std::string(35, 'k') + "\u2026: unknown field"},
        {"field_twice", head + chain + R"("limit": 30, "limit": 90, )" + box, ": /limit: given twice"},
        {"point_field_twice",
         head + chain + R"("outline": [[0, -1], [4, -1], {"bone": 1, "t": 1, "t": 0.5, "offset": 1}]})",
         ": /outline/2/t: given twice"},
        {"unknown_point_field",
         head + chain + R"("outline": [[0, -1], [4, -1], {"bone": 1, "t": 1, "offset": 1, "w": 2}]})",
         ": /outline/2/w: unknown field"},
        {"self_crossing", head + chain + R"("outline": [[0, -1], [4, 1], [4, -1], [0, 1]]})",
         ": /outline/0: the edge from here to /outline/1 crosses the edge from /outline/2 to /outline/3 in the "
         "bind pose"},
        {"crossing_the_closing_edge", head + chain + R"("outline": [[4, -1], [4, 1], [0, -1], [0, 1]]})",
         ": /outline/1: the edge from here to /outline/2 crosses the edge from /outline/3 to /outline/0 in the "
         "bind pose"},
        {"closed_ring_of_two", head + chain + R"("outline": [[0, -1], [4, 1], [0, -1]]})",
         ": /outline/2: repeats the first point, which leaves 2 points: a ring needs at least 3"},
        {"point_in_a_fold",
         head + R"("joints": [[0, 0], [4, 0], [1, 2]], "outline": [[0, -1], [4.5, -0.5], [1, 2.5]]})",
         ": /outline/1: the demo's rule cannot put this point where it is drawn (it misses by 0.14): it lies in "
         "the fold "
         "of the bend at /joints/1; draw it further from that joint, or the chain less bent there"},
        {"encloses_no_bone", head + chain + R"("outline": [[10, -1], [14, -1], [14, 1], [10, 1]]})",
         ": /outline: encloses no bone in the bind pose: every bone lies outside it"},
        {"bound_to_bone_n", head + chain + R"("outline": [[0, -1], [4, -1], {"bone": 2, "t": 0.5, "offset": 1}]})",
         ": /outline/2/bone: 2 is no bone of the chain: \"bone\" counts from 0, so its 2 bones are 0 to 1"},
        {"blend_for_one_bone", head + chain + R"("blend": [[0.01, 0.35]], )" + box,
         ": /blend: 1 pair of shares for 2 bones: give one [start, end] per bone"},
        {"share_out_of_range", head + chain + R"("blend": [[0.01, 0.35], [0, 0.01]], )" + box,
         ": /blend/1/0: not a share of the bone, over 0 and at most 1"},
        {"limit_not_whole", head + chain + R"("limit": 55.5, )" + box,
         ": /limit: not whole degrees from 0 to 179"},
        {"limit_180", head + chain + R"("limit": 180, )" + box, ": /limit: not whole degrees from 0 to 179"},
        {"joints_66", head + R"("joints": [)" + repeated("[0, 0]", 65) + R"(, [1, 0]], )" + box,
         ": /joints: 66 joints, not 3 to 65"},
        {"points_4097", head + chain + R"("outline": [)" + repeated("[0, 0]", 4096) + R"(, [1, 0]]})",
         ": /outline: 4097 points, not 3 to 4096"},
        {"nul_then_more", head + chain + box + std::string(1, '\0') + "more",
         ":1:130: a NUL byte: a figure file is text"},
        {"nested_64_deep",
         head + chain + R"("limit": )" + std::string(63, '[') + std::string(63, ']') + ", " + box,
         ": /limit: not a number"},
        {"nested_65_deep",
         head + chain + R"("limit": )" + std::string(64, '[') + std::string(64, ']') + ", " + box,
         ":1:156: arrays and objects nested more than 64 deep"},
        {"larger_than_16_mib", padded(head + chain + box, (16 << 20) + 1),
         ": larger than a figure file may be, 16 MiB (16777216 bytes)"},
        {"missing_outline", head + R"("joints": [[0, 0], [2, 0], [4, 0]]})", ": /outline: missing"},
        {"wrong_format", R"({"format": "velloran-figure 3", "name": "bad", )" + chain + box,
         ": /format: not \"velloran-figure 1\" or \"velloran-figure 2\""},
    };
    std::string files = make_folder(), out = make_folder();
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write_file(files, std::string(c.name) + ".json", c.text);
        ProgramRun run = run_program("--figure '" + path + "' '" + out + "'");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, path + c.line + "\n");
        EXPECT_EQ(files_in(out), std::set<std::string>{});
    }
    // The same file with a joint it does not have.
    std::string good = write_file(files, "good.json", head + chain + box);
    ProgramRun joint = run_program("--figure '" + good + "' --joint 2 '" + out + "'");
    EXPECT_EQ(joint.status, 2);
    EXPECT_EQ(joint.errors, "velloran-compare: --joint 2: bad has joints 1 to 1\n");
    EXPECT_EQ(files_in(out), std::set<std::string>{});
    EXPECT_EQ(run_program("--figure '" + good + "' '" + out + "'").status, 0);
    remove_folder(files);
    remove_folder(out);
}

}  // namespace
