#include <gtest/gtest.h>

#include "platform/windows/file_access.h"
#include "support/system_access.h"

namespace orbitrant {

std::unique_ptr<FileAccess> makeSystemFileAccess(const std::string& directory) {
    auto access = std::make_unique<WindowsFileAccess>(directory);
    if (!access->isOpen()) {
        ADD_FAILURE() << "cannot open " << directory;
        return nullptr;
    }
    return access;
}

const char* systemFileAccessName() { return "Windows"; }

}  // namespace orbitrant
