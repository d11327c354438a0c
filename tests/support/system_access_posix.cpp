#include <gtest/gtest.h>

#include "platform/posix/file_access.h"
#include "support/system_access.h"

namespace orbitrant {

std::unique_ptr<FileAccess> makeSystemFileAccess(const std::string& directory) {
    const int opened = openDirectory(kCurrentDirectory, directory);
    if (opened < 0) {
        ADD_FAILURE() << "cannot open " << directory;
        return nullptr;
    }
    return std::make_unique<PosixFileAccess>(opened);
}

const char* systemFileAccessName() { return "Posix"; }

}  // namespace orbitrant
