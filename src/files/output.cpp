// output: temporary files, each written whole and checked, then renamed into
// place as one set under a record that puts the old set back; removed again
// on failure or an ending signal.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "files/output.h"

#include <dirent.h>    // opendir, readdir: the stale temporaries
#include <errno.h>     // errno
#include <fcntl.h>     // open, O_* flags, AT_FDCWD, AT_EACCESS
#include <limits.h>    // PATH_MAX, the signal handler's fixed name buffers
#include <signal.h>    // sigaction, sigprocmask
#include <stdio.h>     // rename, snprintf
#include <stdlib.h>    // mkstemp
#include <string.h>    // strerror, memcmp, strlen
#include <sys/file.h>  // flock: a live run's mark on its temporary files
#include <sys/mman.h>  // memfd_create: the PNG's bytes in memory
#include <sys/stat.h>  // stat, fstat, S_ISDIR, S_ISREG, umask, fchmod, mkdir
#include <unistd.h>    // access, faccessat, write, pread, fsync, close, unlink, _exit

#include <set>  // std::set: each folder synced once

#include <loadpng.h>  // save_png, load_memory_png

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const char TEMPORARY_PREFIX[] = ".velloran-compare-tmp.";

// The record of a set being replaced, in the set's folder, and the hidden
// names the old files wait under meanwhile: KEPT_PREFIX + the file's place
// in the record, counted from 0.
static const char JOURNAL_NAME[] = ".velloran-compare-journal";
static const char KEPT_PREFIX[] = ".velloran-compare-old.";

// The record's first line and its last: a record without its last line was
// not written by a run of this program and is refused.
static const char JOURNAL_HEADER[] = "velloran-compare set replacement 1\n";
static const char JOURNAL_END[] = "end\n";

static const char RANDOM_PART[] = "XXXXXX";  // mkstemp's pattern, after a '.'

// zlib's level for the pictures: its own default, for the addon's 9 spends
// the time of the whole placing of a sweep on the last few per cent.
static const int PNG_COMPRESSION = 6;

// The signals that end a run: Ctrl+C, kill's default, a closed terminal.
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

enum {
    SLOT_COUNT = 16,  // temporary files pending at once; a run makes a few
    CREATE_ATTEMPTS = 3,
    PNG_END_SIZE = 12,
};

// The last chunk of every PNG: IEND, empty, and its CRC.
static const unsigned char PNG_END[PNG_END_SIZE] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The temporary files not yet renamed, by full path, for the signal handler,
// which may not allocate: a free slot starts with '\0'. Changed only with
// the ending signals held.
static char slot_paths[SLOT_COUNT][PATH_MAX];

// One file of a set being replaced, as its record names it: its name in the
// folder and whether an old file stood there, now kept under its hidden name.
struct JournalEntry {
    std::string name;
    bool had_old;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Runs inside the signal: unlink and _exit are async-signal-safe.
static void on_ending_signal(int number)
{
    for (int i = 0; i < SLOT_COUNT; i++)
        if (slot_paths[i][0] != '\0')
            unlink(slot_paths[i]);
    _exit(128 + number);
}

// The ending signals as a set.
static sigset_t ending_set(void)
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : ending_signals)
        sigaddset(&set, number);
    return set;
}

// Keeps the ending signals waiting while the slots change.
static void hold_signals(sigset_t *before)
{
    sigset_t set = ending_set();
    sigprocmask(SIG_BLOCK, &set, before);
}

// Lets them in again; one that came meanwhile is handled now.
static void release_signals(const sigset_t *before)
{
    sigprocmask(SIG_SETMASK, before, nullptr);
}

// Points the ending signals at the handler.
void remove_temporaries_on_signal(void)
{
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = ending_set();  // one handler at a time
    for (int number : ending_signals)
        sigaction(number, &action, nullptr);
}

// Why the folder cannot take the run's files, if it cannot.
std::string out_dir_problem(const std::string &dir)
{
    struct stat info;
    if (stat(dir.c_str(), &info) != 0)
        return "output folder '" + dir + "': " + strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "output folder '" + dir + "' is not a directory";
    // Root passes this whatever the mode; the first file made then tells.
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        return "output folder '" + dir + "' is not writable: " + strerror(errno);
    return "";
}

// The folder made if nothing is there, then checked.
std::string make_out_dir(const std::string &dir)
{
    struct stat info;
    if (lstat(dir.c_str(), &info) != 0 && errno == ENOENT && mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
        return "output folder '" + dir + "': " + strerror(errno);
    return out_dir_problem(dir);
}

// Whether a folder entry is named as this program's temporary files are.
static bool is_temporary_name(const char *name)
{
    size_t prefix = strlen(TEMPORARY_PREFIX), random = strlen(RANDOM_PART), length = strlen(name);
    if (length < prefix + 1 + 1 + random || strncmp(name, TEMPORARY_PREFIX, prefix) != 0 ||
        name[length - random - 1] != '.')
        return false;
    for (size_t i = length - random; i < length; i++) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Whether path still names the file open as fd.
static bool names_open_file(const std::string &path, int fd)
{
    struct stat by_name, by_fd;
    return lstat(path.c_str(), &by_name) == 0 && fstat(fd, &by_fd) == 0 && by_name.st_dev == by_fd.st_dev &&
           by_name.st_ino == by_fd.st_ino;
}

// Removes what killed runs left; a file whose lock is taken belongs to a
// run that is still alive.
void remove_stale_temporaries(const std::string &dir)
{
    DIR *folder = opendir(dir.c_str());
    if (!folder)
        return;
    while (dirent *entry = readdir(folder)) {
        if (!is_temporary_name(entry->d_name))
            continue;
        std::string path = dir + "/" + entry->d_name;
        // Never a link's target; never wait on a FIFO.
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        // Still this file once locked: not renamed into place meanwhile.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            names_open_file(path, fd))
            unlink(path.c_str());
        close(fd);
    }
    closedir(folder);
}

// Makes a new empty temporary file for dir/name, registered for the signal
// handler and locked where the file system has locks; its descriptor, or -1
// with error set.
static int open_temporary(const std::string &dir, const std::string &name, PendingFile *file, std::string *error)
{
    std::string pattern = dir + "/" + TEMPORARY_PREFIX + name + "." + RANDOM_PART;
    if (pattern.size() >= PATH_MAX) {
        *error = "cannot create '" + dir + "/" + name + "': the name is too long";
        return -1;
    }
    // A stale-file sweep of a run starting beside this one may take the new
    // file before it is locked; then make another.
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; attempt++) {
        sigset_t before;
        hold_signals(&before);
        int slot = 0;
        while (slot < SLOT_COUNT && slot_paths[slot][0] != '\0')
            slot++;
        if (slot == SLOT_COUNT) {
            release_signals(&before);
            *error = "cannot create '" + dir + "/" + name + "': too many files at once";
            return -1;
        }
        memcpy(slot_paths[slot], pattern.c_str(), pattern.size() + 1);
        int fd = mkstemp(slot_paths[slot]);
        int saved = errno;
        if (fd < 0)
            slot_paths[slot][0] = '\0';
        release_signals(&before);
        if (fd < 0) {
            *error = "cannot create a file in '" + dir + "': " + strerror(saved);
            return -1;
        }
        file->temporary = slot_paths[slot];
        file->final_name = dir + "/" + name;
        file->slot = slot;
        // The lock belongs to the open file, which the dup shares, so it
        // holds after the written file is closed, until the rename. Where
        // the file system has no locks, a sweep cannot take one either and
        // leaves the file alone.
        file->lock_fd = dup(fd);
        if (file->lock_fd >= 0)
            flock(file->lock_fd, LOCK_EX);
        if (names_open_file(file->temporary, fd))
            return fd;
        close(fd);
        std::vector<PendingFile> lost = {*file};
        discard_pending(&lost);
    }
    *error = "cannot create a file in '" + dir + "': each new file vanished at once";
    return -1;
}

// Every byte into fd; false with errno set when the file takes no more.
static bool write_all(int fd, const void *data, size_t size)
{
    const char *bytes = (const char *)data;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Bytes into a temporary file, checked at every step.
bool write_pending_bytes(const std::string &dir, const std::string &name, const void *data, size_t size,
                         std::vector<PendingFile> *pending, std::string *error)
{
    PendingFile file;
    int fd = open_temporary(dir, name, &file, error);
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the finished files get the modes any
    // new file would.
    mode_t mask = umask(0);
    umask(mask);
    struct stat info;
    bool written = fchmod(fd, 0666 & ~mask) == 0 && write_all(fd, data, size) && fsync(fd) == 0;
    int reason = errno;
    bool whole = written && fstat(fd, &info) == 0 && (size_t)info.st_size == size;
    // Some file systems report a failed write only when the file is closed.
    if (close(fd) != 0 && whole) {
        written = whole = false;
        reason = errno;
    }
    if (!whole) {
        *error = "cannot write '" + file.final_name + "': " +
                 (written ? "it did not keep all " + std::to_string(size) + " bytes"
                          : std::string(strerror(reason)));
        std::vector<PendingFile> own = {file};
        discard_pending(&own);
        return false;
    }
    pending->push_back(file);
    return true;
}

// Text into a temporary file.
bool write_pending_text(const std::string &dir, const std::string &name, const std::string &text,
                        std::vector<PendingFile> *pending, std::string *error)
{
    return write_pending_bytes(dir, name, text.data(), text.size(), pending, error);
}

// Reads a whole descriptor from its start; false with errno set.
static bool read_all(int fd, std::string *bytes)
{
    struct stat info;
    if (fstat(fd, &info) != 0)
        return false;
    bytes->resize((size_t)info.st_size);
    size_t done = 0;
    while (done < bytes->size()) {
        ssize_t n = pread(fd, &(*bytes)[done], bytes->size() - done, (off_t)done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += (size_t)n;
    }
    return true;
}

// Whether png decodes to exactly bitmap's pixels and ends as a PNG does.
static bool png_matches(const std::string &png, BITMAP *bitmap)
{
    if (png.size() < PNG_END_SIZE || memcmp(png.data() + png.size() - PNG_END_SIZE, PNG_END, PNG_END_SIZE) != 0)
        return false;
    PALETTE palette;
    BITMAP *decoded = load_memory_png(png.data(), (int)png.size(), palette);
    if (!decoded)
        return false;
    bool same = decoded->w == bitmap->w && decoded->h == bitmap->h && bitmap_color_depth(decoded) == 8 &&
                bitmap_color_depth(bitmap) == 8;
    for (int y = 0; same && y < bitmap->h; y++)
        same = memcmp(decoded->line[y], bitmap->line[y], (size_t)bitmap->w) == 0;
    destroy_bitmap(decoded);
    return same;
}

// The addon writes only to a named file: it gets a file in memory, named
// through /proc, and its bytes are read back and decoded before anything
// is trusted.
bool encode_png(BITMAP *bitmap, const RGB *palette, std::string *png, std::string *error)
{
    int fd = memfd_create("png", MFD_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot make the PNG in memory: ") + strerror(errno);
        return false;
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    _png_compression_level = PNG_COMPRESSION;
    bool saved = save_png(path, bitmap, palette) == 0;
    bool read = saved && read_all(fd, png);
    int reason = errno;
    close(fd);
    if (!saved || !read) {
        *error = std::string("cannot make the PNG in memory") +
                 (saved ? std::string(": ") + strerror(reason) : "");
        return false;
    }
    if (!png_matches(*png, bitmap)) {
        *error = "the PNG made in memory does not decode to the picture";
        return false;
    }
    return true;
}

// A PNG into a temporary file.
bool write_pending_png(const std::string &dir, const std::string &name, BITMAP *bitmap, const RGB *palette,
                       std::vector<PendingFile> *pending, std::string *error)
{
    std::string png;
    if (!encode_png(bitmap, palette, &png, error)) {
        *error = "cannot write '" + dir + "/" + name + "': " + *error;
        return false;
    }
    return write_pending_bytes(dir, name, png.data(), png.size(), pending, error);
}

// The folder part of a path.
static std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What kind of thing a file that is not a regular one is, for the error.
static const char *kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// Why the file at path may not be replaced by a rename, if it may not.
// rename() itself asks only the folder: it would replace a FIFO or a
// read-only file without a word, and refuse a directory only after the
// files before it were replaced.
std::string replace_problem(const std::string &path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? "" : "cannot replace '" + path + "': " + strerror(errno);
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0)
        return "cannot replace '" + path + "': it is a symbolic link to nothing";
    if (!S_ISREG(info.st_mode))
        return "cannot replace '" + path + "': it is " + kind_of(info.st_mode);
    // Root may write any file, so the mode's own write bits count too.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return "cannot replace '" + path + "': it is read-only";
    return "";
}

// The name part of a path.
static std::string name_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Syncs a folder's entries to the disk; false with errno set.
static bool sync_folder(const std::string &folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = fsync(fd) == 0;
    int reason = errno;
    close(fd);
    errno = reason;
    return synced;
}

// Takes the folder's lock, waiting for a run that is replacing a set there;
// the descriptor that holds it, or -1 where the folder cannot be opened.
// Where the file system has no locks the descriptor holds none.
static int lock_folder(const std::string &dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR)
            continue;
    return fd;
}

// Where the old file of the record's entry `index` waits.
static std::string kept_path(const std::string &dir, size_t index)
{
    return dir + "/" + KEPT_PREFIX + std::to_string(index);
}

// The record's bytes: its header, then for each file 'o' (an old file was
// there) or 'n' and its name, each ended by a NUL, which no name holds.
static std::string journal_text(const std::vector<JournalEntry> &entries)
{
    std::string text = JOURNAL_HEADER;
    for (const JournalEntry &entry : entries) {
        text += entry.had_old ? 'o' : 'n';
        text += entry.name;
        text += '\0';
    }
    return text + JOURNAL_END;
}

// Reads the record in dir: true with *found false when there is none, true
// with the entries when it is whole; false with error set otherwise.
static bool read_journal(const std::string &dir, std::vector<JournalEntry> *entries, bool *found,
                         std::string *error)
{
    std::string path = dir + "/" + JOURNAL_NAME;
    *found = false;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        *error = "cannot read '" + path + "': " + strerror(errno);
        return false;
    }
    std::string text;
    bool read = read_all(fd, &text);
    int reason = errno;
    close(fd);
    if (!read) {
        *error = "cannot read '" + path + "': " + strerror(reason);
        return false;
    }
    size_t header = strlen(JOURNAL_HEADER), ending = strlen(JOURNAL_END);
    bool whole = text.size() >= header + ending && text.compare(0, header, JOURNAL_HEADER) == 0 &&
                 text.compare(text.size() - ending, ending, JOURNAL_END) == 0;
    entries->clear();
    for (size_t at = header; whole && at < text.size() - ending;) {
        size_t nul = text.find('\0', at);
        whole = nul != std::string::npos && nul < text.size() - ending && nul > at + 1 &&
                (text[at] == 'o' || text[at] == 'n');
        if (whole) {
            std::string name = text.substr(at + 1, nul - at - 1);
            whole = name.find('/') == std::string::npos && name != "." && name != "..";
            entries->push_back({name, text[at] == 'o'});
        }
        at = nul + 1;
    }
    if (!whole) {
        *error = "'" + path + "' is not a record this program wrote: remove it by hand";
        return false;
    }
    *found = true;
    return true;
}

// Puts the old set back as the record names it, whatever step of its
// replacement was reached: each kept old file returns to its name, and a
// name that had no old file loses what came in its place. Then the record
// goes. False with error set if a step fails; the record then stays for
// the next run.
static bool put_back(const std::string &dir, const std::vector<JournalEntry> &entries, std::string *error)
{
    for (size_t i = 0; i < entries.size(); i++) {
        std::string final_name = dir + "/" + entries[i].name, kept = kept_path(dir, i);
        struct stat info;
        bool moved = true;
        if (entries[i].had_old) {
            // Not yet moved aside when it is missing: then still in place.
            if (lstat(kept.c_str(), &info) == 0)
                moved = rename(kept.c_str(), final_name.c_str()) == 0;
        } else if (lstat(final_name.c_str(), &info) == 0) {
            moved = !S_ISDIR(info.st_mode) && unlink(final_name.c_str()) == 0;
        }
        if (!moved) {
            *error = "cannot put the old '" + final_name + "' back: " + strerror(errno) +
                     " (the next run tries again)";
            return false;
        }
    }
    if (!sync_folder(dir) || unlink((dir + "/" + JOURNAL_NAME).c_str()) != 0) {
        *error = "cannot finish putting the old files back in '" + dir + "': " + strerror(errno) +
                 " (the next run tries again)";
        return false;
    }
    sync_folder(dir);
    return true;
}

// Removes the old files a finished replacement kept: there is no record.
static void remove_kept_files(const std::string &dir)
{
    DIR *folder = opendir(dir.c_str());
    if (!folder)
        return;
    size_t prefix = strlen(KEPT_PREFIX);
    while (dirent *entry = readdir(folder)) {
        const char *name = entry->d_name;
        size_t length = strlen(name);
        bool kept = length > prefix && strncmp(name, KEPT_PREFIX, prefix) == 0;
        for (size_t i = prefix; kept && i < length; i++)
            kept = name[i] >= '0' && name[i] <= '9';
        struct stat info;
        std::string path = dir + "/" + name;
        if (kept && lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            unlink(path.c_str());
    }
    closedir(folder);
}

// With the folder's lock held: the interrupted set back, then what a
// finished one kept removed.
static bool restore_locked(const std::string &dir, std::string *error)
{
    std::vector<JournalEntry> entries;
    bool found;
    if (!read_journal(dir, &entries, &found, error))
        return false;
    if (found && !put_back(dir, entries, error))
        return false;
    remove_kept_files(dir);
    return true;
}

// Restores what a killed run left half replaced, under the folder's lock.
bool restore_interrupted_set(const std::string &dir, std::string *error)
{
    sigset_t before;
    hold_signals(&before);
    int lock = lock_folder(dir);
    bool restored = lock < 0 || restore_locked(dir, error);
    if (lock >= 0)
        close(lock);
    release_signals(&before);
    return restored;
}

// The set into place as a journal does: the record first, then every old
// file under its hidden name, then every new file under its final name;
// the record's removal is the moment the new set counts. A failure before
// it puts the old set back.
bool commit_pending(std::vector<PendingFile> *pending, std::string *error)
{
    for (const PendingFile &file : *pending) {
        *error = replace_problem(file.final_name);
        if (error->empty() && folder_of(file.final_name) != folder_of(pending->front().final_name))
            *error = "cannot replace '" + file.final_name + "' with the rest of its set: another folder";
        if (!error->empty()) {
            discard_pending(pending);
            return false;
        }
    }
    if (pending->empty())
        return true;
    std::string dir = folder_of(pending->front().final_name), journal = dir + "/" + JOURNAL_NAME;
    sigset_t before;
    hold_signals(&before);
    int lock = lock_folder(dir);
    // A run killed since this one started may have left its set half
    // replaced: that comes back first.
    std::vector<JournalEntry> entries;
    std::vector<PendingFile> record;
    bool done = restore_locked(dir, error);
    for (const PendingFile &file : *pending) {
        struct stat info;
        entries.push_back({name_of(file.final_name), lstat(file.final_name.c_str(), &info) == 0});
    }
    done = done && write_pending_text(dir, JOURNAL_NAME, journal_text(entries), &record, error);
    if (done && rename(record[0].temporary.c_str(), journal.c_str()) != 0) {
        *error = "cannot rename '" + record[0].temporary + "' to '" + journal + "': " + strerror(errno);
        done = false;
    }
    if (done)
        record[0].temporary.clear();
    discard_pending(&record);
    bool recorded = done;
    if (done && !sync_folder(dir)) {
        *error = "cannot sync the folder '" + dir + "': " + strerror(errno);
        done = false;
    }
    for (size_t i = 0; done && i < entries.size(); i++) {
        std::string kept = kept_path(dir, i);
        if (entries[i].had_old && rename((*pending)[i].final_name.c_str(), kept.c_str()) != 0) {
            *error = "cannot rename '" + (*pending)[i].final_name + "' to '" + kept + "': " + strerror(errno);
            done = false;
        }
    }
    for (size_t i = 0; done && i < pending->size(); i++) {
        PendingFile &file = (*pending)[i];
        if (rename(file.temporary.c_str(), file.final_name.c_str()) != 0) {
            *error = "cannot rename '" + file.temporary + "' to '" + file.final_name + "': " + strerror(errno);
            done = false;
        } else {
            file.temporary.clear();
        }
    }
    if (done && !sync_folder(dir)) {
        *error = "cannot sync the folder '" + dir + "': " + strerror(errno);
        done = false;
    }
    if (done && unlink(journal.c_str()) != 0) {
        *error = "cannot remove '" + journal + "': " + strerror(errno);
        done = false;
    }
    bool synced = true;
    if (done) {
        // The new set counts now; a crash before this sync may still bring
        // the record back, and with it the old set: the run says so.
        remove_kept_files(dir);
        synced = sync_folder(dir);
        if (!synced)
            *error = "cannot sync the folder '" + dir + "' after the files were put in place: " + strerror(errno);
    } else if (recorded) {
        std::string undo_error;
        if (!put_back(dir, entries, &undo_error))
            *error += "; " + undo_error;
    }
    discard_pending(pending);
    if (lock >= 0)
        close(lock);
    release_signals(&before);
    return done && synced;
}

// Removes what was not renamed.
void discard_pending(std::vector<PendingFile> *pending)
{
    sigset_t before;
    hold_signals(&before);
    for (const PendingFile &file : *pending) {
        if (!file.temporary.empty())
            unlink(file.temporary.c_str());
        slot_paths[file.slot][0] = '\0';
        if (file.lock_fd >= 0)
            close(file.lock_fd);
    }
    pending->clear();
    release_signals(&before);
}
