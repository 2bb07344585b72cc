// snapshot: a PNG of the frame under the next free name.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/snapshot.h"

#include <errno.h>   // errno, EEXIST
#include <fcntl.h>   // AT_FDCWD
#include <stdio.h>   // snprintf, renameat2, RENAME_NOREPLACE
#include <string.h>  // strerror
#include <unistd.h>  // link

#include <vector>  // std::vector

#include "files/output.h"  // write_pending_png, discard_pending

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The series' name for one number.
std::string snapshot_name(int number)
{
    char name[32];
    snprintf(name, sizeof name, "velloran-live-%03d.png", number);
    return name;
}

// Gives the finished temporary file a second name, failing if that name is
// taken. A folder without hard links (a FAT stick) gets a rename that
// refuses to replace instead.
static int claim_name(const std::string &temporary, const std::string &path)
{
    if (link(temporary.c_str(), path.c_str()) == 0)
        return 0;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return -1;
    return renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
}

// Writes the PNG whole, then claims the first free name.
bool save_snapshot(const std::string &dir, BITMAP *frame, const RGB *palette, int *next, std::string *name,
                   std::string *error)
{
    std::vector<PendingFile> pending;
    if (!write_pending_png(dir, snapshot_name(*next), frame, palette, &pending, error))
        return false;
    const std::string &temporary = pending.front().temporary;
    for (int number = *next; number <= SNAPSHOT_LAST; number++) {
        std::string path = dir + "/" + snapshot_name(number);
        if (claim_name(temporary, path) == 0) {
            discard_pending(&pending);  // gone already if it was renamed
            *name = snapshot_name(number);
            *next = number + 1;
            return true;
        }
        if (errno != EEXIST) {
            *error = "cannot write '" + path + "': " + strerror(errno);
            discard_pending(&pending);
            return false;
        }
    }
    *error = "every name up to " + snapshot_name(SNAPSHOT_LAST) + " is taken in '" + dir + "'";
    discard_pending(&pending);
    return false;
}
