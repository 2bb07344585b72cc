// The set of files a run writes, replaced whole or not at all: a failure or
// a kill at any step of the replacement leaves the old set or the new one,
// once the next run has restored what a killed one left; and the program
// itself restores a killed run's set before anything else.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "files/output.h"
#include "support/folder_files.h"

namespace {

// Once armed, the calls that move and remove files are counted, and the
// k-th fails with EIO or kills the process outright.
enum Fault { NO_FAULT, FAIL, KILL };
Fault fault = NO_FAULT;
int countdown = 0;
int calls = 0;

// Whether this call is the one that fails; never returns for a kill.
bool strike()
{
    calls++;
    if (fault == NO_FAULT || --countdown > 0)
        return false;
    if (fault == KILL)
        kill(getpid(), SIGKILL);
    fault = NO_FAULT;
    errno = EIO;
    return true;
}

}  // namespace

// The program's own calls land here first.
extern "C" int rename(const char *from, const char *to) noexcept
{
    return strike() ? -1 : renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int unlink(const char *path) noexcept
{
    return strike() ? -1 : unlinkat(AT_FDCWD, path, 0);
}

namespace {

using Files = std::map<std::string, std::string>;  // name -> bytes

// Two old files of the set, one new name, and a file that is not the set's.
const Files OLD_SET = {{"a.txt", "old a\n"}, {"b.txt", "old b\n"}, {"other.txt", "not in the set\n"}};
const Files NEW_FILES = {{"a.txt", "new a\n"}, {"b.txt", "new b\n"}, {"c.txt", "new c\n"}};
const Files NEW_SET = {
    {"a.txt", "new a\n"}, {"b.txt", "new b\n"}, {"c.txt", "new c\n"}, {"other.txt", "not in the set\n"}};

// The calls a whole replacement of NEW_FILES over OLD_SET makes: the
// record's rename, two old files aside, three new ones in, the record's
// removal (the moment the new set counts), the two old files' removal.
const int STEPS = 9;
const int NEW_SET_FROM = 8;

Files files_of(const std::string &folder)
{
    Files files;
    for (const std::string &name : files_in(folder))
        files[name] = contents(folder + "/" + name);
    return files;
}

std::string old_set_folder()
{
    char path[] = "/tmp/files-set-XXXXXX";
    std::string folder = mkdtemp(path);
    for (const auto &file : OLD_SET)
        std::ofstream(folder + "/" + file.first, std::ios::binary) << file.second;
    return folder;
}

// Writes NEW_FILES and commits them, the fault armed for the commit alone.
bool replace_set(const std::string &folder, Fault armed, int k, std::string *error)
{
    std::vector<PendingFile> pending;
    for (const auto &file : NEW_FILES)
        if (!write_pending_text(folder, file.first, file.second, &pending, error))
            return false;
    fault = armed;
    countdown = k;
    calls = 0;
    bool committed = commit_pending(&pending, error);
    fault = NO_FAULT;
    return committed;
}

// What the next run does first.
void next_run_starts(const std::string &folder)
{
    std::string error;
    EXPECT_TRUE(restore_interrupted_set(folder, &error)) << error;
    remove_stale_temporaries(folder);
}

// Replaces the set in a child killed at call k; true if the kill came.
bool killed_while_replacing(const std::string &folder, int k)
{
    pid_t child = fork();
    if (child == 0) {
        std::string error;
        replace_set(folder, KILL, k, &error);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(SetReplacement, TheTableCoversEveryStep)
{
    std::string folder = old_set_folder(), error;
    ASSERT_TRUE(replace_set(folder, NO_FAULT, 0, &error)) << error;
    EXPECT_EQ(calls, STEPS);
    EXPECT_EQ(files_of(folder), NEW_SET);
    remove_folder(folder);
}

class FaultAtStep : public testing::TestWithParam<int> {};

// A failure at step k: before the record goes, the commit fails with one
// line and the old set is back at once; after it, the commit stands and
// the next run clears what it kept. A kill at step k: the next run finds
// the old set whole or the new one.
TEST_P(FaultAtStep, LeavesTheOldSetOrTheNew)
{
    int k = GetParam();
    const Files &expected = k < NEW_SET_FROM ? OLD_SET : NEW_SET;

    std::string folder = old_set_folder(), error;
    bool committed = replace_set(folder, FAIL, k, &error);
    EXPECT_EQ(committed, k >= NEW_SET_FROM) << error;
    if (!committed) {
        EXPECT_NE(error.find("Input/output error"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(files_of(folder), OLD_SET);
    }
    next_run_starts(folder);
    EXPECT_EQ(files_of(folder), expected);
    remove_folder(folder);

    folder = old_set_folder();
    ASSERT_TRUE(killed_while_replacing(folder, k));
    next_run_starts(folder);
    EXPECT_EQ(files_of(folder), expected);
    remove_folder(folder);
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultAtStep, testing::Range(1, STEPS + 1),
                         [](const testing::TestParamInfo<int> &info) { return "k" + std::to_string(info.param); });

// velloran-compare puts a killed run's set back even when it then refuses
// its own work, here a figure file that is not there.
TEST(SetReplacement, TheProgramRestoresAKilledSetFirst)
{
    std::string folder = old_set_folder();
    ASSERT_TRUE(killed_while_replacing(folder, 5));
    EXPECT_NE(files_of(folder), OLD_SET);
    std::string command = std::string("'") + COMPARE_PROGRAM + "' --figure '" + folder +
                          "/no-such-figure.json' '" + folder + "' 2>/dev/null";
    int status = system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    Files found = files_of(folder);
    // The killed run's temporary files are the program's to clear once it
    // gets to work; the set itself is back.
    for (auto file = found.begin(); file != found.end();)
        file = file->first.rfind(TEMPORARY_PREFIX, 0) == 0 ? found.erase(file) : std::next(file);
    EXPECT_EQ(found, OLD_SET);
    remove_folder(folder);
}

}  // namespace
