// output: the files of one run, written so that a failed run leaves none.
//
// Each file is first written under a temporary name in the output folder;
// only when all of them are complete are they renamed into place. On any
// failure the temporary files are removed again.
#ifndef OUTPUT_H
#define OUTPUT_H

#include <allegro.h>   // BITMAP, RGB
#include <string>      // std::string
#include <vector>      // std::vector

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A file written under its temporary name, waiting for its rename.
struct PendingFile {
    std::string temporary;
    std::string final_name;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

std::string out_dir_problem(const std::string &dir);
// Empty when dir is an existing folder this process may create files in;
// otherwise why not, as one line naming the folder.

bool write_pending_text(const std::string &dir, const std::string &name, const std::string &text,
                        std::vector<PendingFile> *pending, std::string *error);
// Writes text to a new temporary file in dir and adds it to pending under its
// final name dir/name. On failure removes what it made, sets error (one line)
// and returns false.

bool write_pending_png(const std::string &dir, const std::string &name, BITMAP *bitmap, const RGB *palette,
                       std::vector<PendingFile> *pending, std::string *error);
// The same for a PNG of bitmap, saved by the library's PNG addon.

bool commit_pending(std::vector<PendingFile> *pending, std::string *error);
// Renames every pending file to its final name. If a rename fails, removes
// the files not yet renamed, sets error and returns false. Empties pending.

void discard_pending(std::vector<PendingFile> *pending);
// Removes every pending file and empties the list.

#endif
