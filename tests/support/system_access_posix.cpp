/*
 * Implements the system access helpers with POSIX calls: a directory is opened first, and its
 * descriptor is what PosixFileAccess is built on.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/posix/file_access.h"
#include "support/system_access.h"

namespace orbitrant {

std::unique_ptr<FileAccess> makeSystemFileAccess(const std::string& directory) {
    const FileResult<int> opened = openDirectory(kCurrentDirectory, directory);
    if (!opened) {
        ADD_FAILURE() << "cannot open " << directory;
        return nullptr;
    }
    return std::make_unique<PosixFileAccess>(*opened);
}

const char* systemFileAccessName() { return "Posix"; }

// The file must exist, as truncate does not create one; a smaller length cuts it.
bool setFileLength(const std::string& path, std::int64_t length) {
    return ::truncate(path.c_str(), static_cast<off_t>(length)) == 0;
}

}  // namespace orbitrant
