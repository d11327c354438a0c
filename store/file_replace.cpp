#include "store/file_replace.h"

#include <cerrno>

namespace orbitrant {

bool replaceFile(FileAccess& files, const std::string& tempName, const std::string& finalName,
                 const std::function<bool(FileHandle)>& fill, const FileStatus& like, TemporaryName temporary) {
    const FileHandle fd =
        files.open(tempName, temporary == TemporaryName::shared ? OpenMode::createNew : OpenMode::replace);
    if (fd == kNoFile) {
        return false;
    }
    files.copyOwnership(fd, like);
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
