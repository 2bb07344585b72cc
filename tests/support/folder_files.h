// Test support: the files a test finds in, reads from and clears out of a
// folder it made, for the tests of the programs that write files
// (tests/compare/program_test.cpp, tests/live/snapshot_test.cpp).
#pragma once

#include <set>
#include <string>

// The names of the entries in `folder`, "." and ".." left out; empty when
// the folder cannot be read.
std::set<std::string> files_in(const std::string &folder);

// The bytes of the file at `path`; empty when it cannot be read.
std::string contents(const std::string &path);

// Removes every file in `folder`, then the folder itself (which must hold no
// folder of its own).
void remove_folder(const std::string &folder);
