#include "store/file_replace.h"

namespace orbitrant {

FileResult<> replaceFile(FileAccess& files, const std::string& tempName, const std::string& finalName,
                         const std::function<FileResult<>(FileHandle)>& fill, const FileStatus& like,
                         TemporaryName temporary) {
    const FileResult<FileHandle> fd =
        files.open(tempName, temporary == TemporaryName::shared ? OpenMode::createNew : OpenMode::replace);
    if (!fd) return fd.failure();
    (void)files.copyOwnership(*fd, like);
    // The first failure is the one said.
    FileResult<> done = fill(*fd);
    if (done) done = files.sync(*fd);
    const FileResult<> closed = files.close(*fd);
    if (done) done = closed;
    if (done) done = files.rename(tempName, finalName);
    if (!done) {
        (void)files.remove(tempName);
        return done;
    }
    // The rename is done; a failed directory sync only weakens its
    // durability against a power cut, which the operator cannot mend.
    (void)files.syncDirectory();
    return {};
}

}  // namespace orbitrant
