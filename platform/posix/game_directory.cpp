#include "platform/posix/game_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/file_access.h"
#include "platform/posix/system_failure.h"

namespace orbitrant {

DirectoryResult<int> enterDirectories(const std::vector<std::string>& directories) {
    // The current directory as it is, as the program would find it without -C.
    int entered = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (entered < 0) return DirectoryFailure{true, lastFailure(".")};
    for (const std::string& directory : directories) {
        const FileResult<int> next = openDirectory(entered, directory);
        ::close(entered);
        if (!next) return DirectoryFailure{false, next.failure()};
        entered = *next;
    }
    return entered;
}

}  // namespace orbitrant
