#include "platform/posix/game_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/account_switch.h"
#include "platform/posix/file_access.h"

namespace orbitrant {

namespace {

std::string cannotEnter(const std::vector<std::string>& directories, int error) {
    if (directories.empty()) return std::string("orbitrant: cannot enter the current directory: ") + std::strerror(error);
    return "orbitrant: cannot enter the directory '" + directories.back() + "': " + std::strerror(error);
}

}  // namespace

int openDirectories(const std::vector<std::string>& directories, std::string& problem) {
    // The current directory as it is, as the program would find it without -C.
    int entered = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (entered < 0) {
        problem = cannotEnter({}, errno);
        return -1;
    }
    for (std::size_t i = 0; i < directories.size(); ++i) {
        const std::string& directory = directories[i];
        const bool last = i + 1 == directories.size();
        const int next = openDirectory(entered, directory, last ? SearchCheck::later : SearchCheck::now);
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

bool mayEnter(int directory, const std::vector<std::string>& directories, std::string& problem) {
    if (checkSearchable(directory) == 0) return true;
    problem = cannotEnter(directories, errno);
    return false;
}

EnteredDirectory enterGameDirectory(const std::vector<std::string>& directories, const std::string& directoryName,
                                    const std::optional<std::string>& account) {
    EnteredDirectory entered;
    const int directory = openDirectories(directories, entered.problem);
    if (directory < 0) {
        entered.refusal = EnteredDirectory::Refusal::cannotEnter;
        return entered;
    }
    const WorkingAccount working = takeTheGamesAccount(directory, directoryName, account);
    if (working.outcome == WorkingAccount::Outcome::refused) {
        ::close(directory);
        entered.refusal = EnteredDirectory::Refusal::cannotWorkAs;
        entered.problem = working.line;
        return entered;
    }
    if (working.outcome == WorkingAccount::Outcome::switched) entered.accountLine = working.line;
    if (!mayEnter(directory, directories, entered.problem)) {
        ::close(directory);
        entered.refusal = EnteredDirectory::Refusal::cannotEnter;
        return entered;
    }
    entered.descriptor = directory;
    return entered;
}

}  // namespace orbitrant
