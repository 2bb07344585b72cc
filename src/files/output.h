// output: the files of one run, written so that a failed run leaves none
// and an interrupted one leaves nothing behind. The comparison's main, the
// mesh's OBJ file (src/mesh) and the viewer's snapshots (src/live) write
// through it.
//
// Each file is first written in full under a temporary name in the output
// folder, synced and checked; only when all of them are complete, and every
// final name can take its file, are they put into place as one set, as a
// journal does: a record of the set is written first, the old files wait
// under hidden names while the new ones are renamed in, and the record's
// removal makes the new set the one that counts. A failure before that puts
// the old set back; a run killed before it leaves the record, and the next
// run in the folder puts the old set back before it does anything else.
// On any failure, and on SIGINT, SIGTERM or SIGHUP, the temporary files are
// removed again. A run that was killed outright leaves its temporary files;
// the next run in the same folder removes them.
#ifndef OUTPUT_H
#define OUTPUT_H

#include <allegro.h>  // BITMAP, RGB
#include <stddef.h>   // size_t
#include <string>     // std::string
#include <vector>     // std::vector

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Every temporary file is named TEMPORARY_PREFIX + its final name + "."
// + six letters or digits, and nothing else this program makes is. A
// hidden name that no one would give a file of their own: the start of a
// run removes stale files of this pattern, and only those.
extern const char TEMPORARY_PREFIX[];  // ".velloran-compare-tmp."

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A file written under its temporary name, waiting for its rename.
struct PendingFile {
    std::string temporary;
    std::string final_name;
    int lock_fd;  // holds the temporary file's lock: this run is still alive
    int slot;     // its place in the list the signal handler removes
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void remove_temporaries_on_signal(void);
// From now on SIGINT, SIGTERM and SIGHUP remove every temporary file not yet
// renamed and end the process with status 128 + the signal's number. Call
// it first, before any file is made.

std::string out_dir_problem(const std::string &dir);
// Empty when dir is an existing folder this process may create files in;
// otherwise why not, as one line naming the folder.

std::string make_out_dir(const std::string &dir);
// out_dir_problem of dir, made first as mkdir makes a folder when nothing is
// there: dir itself, not its parents, so a missing parent is still the
// one-line problem.

void remove_stale_temporaries(const std::string &dir);
// Removes the temporary files of earlier runs in dir that were killed
// before they could: regular files named by TEMPORARY_PREFIX's pattern
// whose run no longer holds their lock, so a run still writing beside this
// one keeps its own. Leaves any file it may not remove.

bool write_pending_bytes(const std::string &dir, const std::string &name, const void *data, size_t size,
                         std::vector<PendingFile> *pending, std::string *error);
// Writes size bytes at data to a new temporary file in dir, syncs it, checks
// its size and closes it, and adds it to pending under its final name
// dir/name. On failure removes what it made, sets error (one line) and
// returns false.

bool write_pending_text(const std::string &dir, const std::string &name, const std::string &text,
                        std::vector<PendingFile> *pending, std::string *error);
// write_pending_bytes of text.

bool encode_png(BITMAP *bitmap, const RGB *palette, std::string *png, std::string *error);
// The PNG of an 8-bit bitmap as the library's PNG addon writes it, made in
// memory and checked: it decodes back to the same pixels and ends with its
// closing chunk. On failure sets error (one line) and returns false.

bool write_pending_png(const std::string &dir, const std::string &name, BITMAP *bitmap, const RGB *palette,
                       std::vector<PendingFile> *pending, std::string *error);
// write_pending_bytes of encode_png's bytes.

std::string replace_problem(const std::string &path);
// Empty when a file of this run may take the name path: nothing is there, or
// a regular file (or a symbolic link to one) that this process may write and
// whose mode lets someone write it. Otherwise why not, as one line naming
// path: a directory, a FIFO or another kind of file is not this run's to
// replace, and a read-only file is one its owner meant to keep.

bool restore_interrupted_set(const std::string &dir, std::string *error);
// Puts back the old set a run killed while replacing it in dir left, as its
// record names it, and removes the old files a finished replacement had no
// time to remove; waits meanwhile for a run replacing a set there. True
// when there was nothing to do or it is done; false with error set (one
// line) when a step failed, the record then kept for the next try.

bool commit_pending(std::vector<PendingFile> *pending, std::string *error);
// Puts every pending file in place under its final name, all in one folder,
// as one set: afterwards either every new file is in place or every old
// file is as it was, whatever fails or however the process ends. First
// checks every final name (replace_problem); if one cannot take its file,
// removes every pending file, sets error and returns false with nothing
// renamed. Then, the ending signals held off and the folder's lock taken,
// restores a set another run left half replaced, records the set, moves
// the old files aside, renames the new ones in and syncs the folder. If a
// step fails, puts the old set back, removes the pending files, sets error
// and returns false. If only the folder's last sync fails, the new set is in
// place and it still sets error and returns false: a crash before the disk
// caught up could bring the old set back. Empties pending.

void discard_pending(std::vector<PendingFile> *pending);
// Removes every pending file and empties the list.

#endif
