#include "platform/windows/game_directory.h"

namespace orbitrant {

std::optional<std::string> enterDirectories(const std::vector<std::string>& directories, std::string& problem) {
    std::string entered = ".";
    for (const std::string& directory : directories) entered += "\\" + directory;
    problem.clear();
    return entered;
}

}  // namespace orbitrant
