// output: temporary files, renamed into place together.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "compare/output.h"

#include <errno.h>      // errno
#include <stdio.h>      // rename, remove
#include <stdlib.h>     // mkstemp
#include <string.h>     // strerror
#include <sys/stat.h>   // stat, S_ISDIR, umask, fchmod
#include <unistd.h>     // access, write, close

#include <loadpng.h>    // save_png

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char TEMPORARY_SUFFIX[] = ".tmp-XXXXXX";  // mkstemp's pattern

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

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

// Makes a new empty temporary file beside the final one; -1 on failure.
static int open_temporary(const std::string &dir, const std::string &name, std::string *path, std::string *error)
{
    *path = dir + "/" + name + TEMPORARY_SUFFIX;
    int fd = mkstemp(&(*path)[0]);
    if (fd < 0) {
        *error = "cannot create a file in '" + dir + "': " + strerror(errno);
        return -1;
    }
    // mkstemp makes the file private; the finished files get the modes any
    // new file would.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}

// Text into a temporary file.
bool write_pending_text(const std::string &dir, const std::string &name, const std::string &text,
                        std::vector<PendingFile> *pending, std::string *error)
{
    std::string path;
    int fd = open_temporary(dir, name, &path, error);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = "cannot write '" + path + "': " + strerror(n < 0 ? errno : EIO);
            close(fd);
            remove(path.c_str());
            return false;
        }
        done += (size_t)n;
    }
    if (close(fd) != 0) {
        *error = "cannot write '" + path + "': " + strerror(errno);
        remove(path.c_str());
        return false;
    }
    pending->push_back({path, dir + "/" + name});
    return true;
}

// A PNG into a temporary file.
bool write_pending_png(const std::string &dir, const std::string &name, BITMAP *bitmap, const RGB *palette,
                       std::vector<PendingFile> *pending, std::string *error)
{
    std::string path;
    int fd = open_temporary(dir, name, &path, error);
    if (fd < 0)
        return false;
    close(fd);  // the addon opens the file by name and writes it over
    if (save_png(path.c_str(), bitmap, palette) != 0) {
        *error = "cannot write the PNG '" + path + "'";
        remove(path.c_str());
        return false;
    }
    pending->push_back({path, dir + "/" + name});
    return true;
}

// Every pending file into its place.
bool commit_pending(std::vector<PendingFile> *pending, std::string *error)
{
    for (size_t i = 0; i < pending->size(); i++) {
        const PendingFile &file = (*pending)[i];
        if (rename(file.temporary.c_str(), file.final_name.c_str()) != 0) {
            *error = "cannot rename '" + file.temporary + "' to '" + file.final_name + "': " + strerror(errno);
            pending->erase(pending->begin(), pending->begin() + i);
            discard_pending(pending);
            return false;
        }
    }
    pending->clear();
    return true;
}

// Removes what was not renamed.
void discard_pending(std::vector<PendingFile> *pending)
{
    for (const PendingFile &file : *pending)
        remove(file.temporary.c_str());
    pending->clear();
}
