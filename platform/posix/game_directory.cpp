/*
 * Walks a list of directories by descriptor, opening each relative to the one before and closing
 * the one it leaves, so that a single open descriptor remains for the caller to close.
 */
#include "platform/posix/game_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_access.h"

namespace orbitrant {

int enterDirectories(const std::vector<std::string>& directories, std::string& problem) {
    // The current directory as it is, as the program would find it without -C.
    int entered = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (entered < 0) {
        problem = std::string("orbitrant: cannot enter the current directory: ") + std::strerror(errno);
        return -1;
    }
    for (const std::string& directory : directories) {
        const int next = openDirectory(entered, directory);
        // Saved at once, because close() may overwrite the errno that the message below reports.
        const int error = errno;
        ::close(entered);
        if (next < 0) {
            problem = "orbitrant: cannot enter the directory '" + directory + "': " + std::strerror(error);
            return -1;
        }
        entered = next;
    }
    return entered;
}

}  // namespace orbitrant
