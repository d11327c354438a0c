#include "store/file_replace.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file_access.h"

namespace orbitrant {

namespace {

// Owner and group where the user may set them (root), else the group alone
// (a member of it), else neither; then the permission bits.
void takeOwnershipOf(int fd, const FileStatus& like) {
    FileAccess& files = fileAccess();
    if (files.changeOwner(fd, like.owner, like.group) != 0) {
        files.changeOwner(fd, static_cast<uid_t>(-1), like.group);
    }
    files.changeMode(fd, like.mode & 07777);
}

}  // namespace

bool replaceFile(const std::string& tempName, const std::string& finalName, const std::function<bool(int)>& fill,
                 const FileStatus& like, bool exclusive) {
    FileAccess& files = fileAccess();
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | (exclusive ? O_EXCL : 0);
    const int fd = files.open(tempName, flags, 0600);
    if (fd < 0) {
        return false;
    }
    takeOwnershipOf(fd, like);
    bool done = fill(fd);
    done = done && files.sync(fd) == 0;
    done = files.close(fd) == 0 && done;
    done = done && files.rename(tempName, finalName) == 0;
    if (!done) {
        const int error = errno;
        files.remove(tempName);
        errno = error;  // the reason of the failure, for the caller
        return false;
    }
    // The rename is done; a failed directory sync only weakens its
    // durability against a power cut, which the operator cannot mend.
    files.syncDirectory();
    return true;
}

}  // namespace orbitrant
