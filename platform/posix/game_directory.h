#pragma once
// The game directory that -C names, opened once by main, and the account the
// run works as there (platform/posix/account_switch.h).

#include <optional>
#include <string>
#include <vector>

#include "platform/game_directory.h"

namespace orbitrant {

// The directories of `directories` opened in turn, each relative to the one
// before, from the current directory (which stays as it is), with the rules
// of chdir(2), but for the last one's right to be searched, which is left to
// mayEnter() (the account that searches it may not be the one that opened
// it). Its descriptor, an O_PATH one (the current directory's when none is
// given), or the first that cannot be entered.
DirectoryResult<int> openDirectories(const std::vector<std::string>& directories);

// Done when the running account may search the directory that
// openDirectories() opened, as chdir(2) needs; else the directory as
// openDirectories() tells it.
DirectoryResult<void> mayEnter(int directory, const std::vector<std::string>& directories);

// The game directory entered, and the line that says so when the run
// became another account there (empty when it works as it was started).
struct EnteredDirectory {
    int descriptor = -1;
    std::string accountLine;
};

// Why the game directory was not entered: a directory that could not be,
// or else the line that says why not (the way there, which root does not
// take, or the account to work as, which could not be taken).
struct NotEntered {
    std::optional<DirectoryFailure> directory;
    std::string accountRefused;
};

// The game directory: opened (openDirectories(), or as root
// walkToDirectories(), which refuses a way that another account could
// bend), then the account to work as taken (takeTheGamesAccount(),
// `account` naming the one of --user), then entered as that account
// (mayEnter()). `directoryName` names it in the lines, `currentName` the
// directory the program was started in.
Expected<EnteredDirectory, NotEntered> enterGameDirectory(const std::vector<std::string>& directories,
                                                          const std::string& directoryName,
                                                          const std::string& currentName,
                                                          const std::optional<std::string>& account);

}  // namespace orbitrant
