#pragma once
// The game directory that -C names, opened once by main, and the account the
// run works as there (platform/posix/account_switch.h).

#include <optional>
#include <string>
#include <vector>

namespace orbitrant {

// The directories of `directories` opened in turn, each relative to the one
// before, from the current directory (which stays as it is), with the rules
// of chdir(2), but for the last one's right to be searched, which is left to
// mayEnter() (the account that searches it may not be the one that opened
// it). Its descriptor, an O_PATH one (the current directory's when none is
// given); on the first that cannot be opened, -1, with the line for the
// error output in `problem`.
int openDirectories(const std::vector<std::string>& directories, std::string& problem);

// Whether the running account may search the directory that
// openDirectories() opened, as chdir(2) needs; false with the line for the
// error output in `problem`.
bool mayEnter(int directory, const std::vector<std::string>& directories, std::string& problem);

// The game directory entered, or why not.
struct EnteredDirectory {
    int descriptor = -1;  // the game directory; -1 when it was not entered
    enum class Refusal {
        none,
        cannotEnter,   // a directory that cannot be entered (a usage matter)
        cannotWorkAs,  // the account to work as could not be taken
    };
    Refusal refusal = Refusal::none;
    std::string problem;      // the line for the error output when refused
    std::string accountLine;  // the line that says so when the run became another account
};

// The game directory: opened (openDirectories()), then the account to work
// as taken (takeTheGamesAccount(), `account` naming the one of --user),
// then entered as that account (mayEnter()). `directoryName` names it in
// the lines.
EnteredDirectory enterGameDirectory(const std::vector<std::string>& directories, const std::string& directoryName,
                                    const std::optional<std::string>& account);

}  // namespace orbitrant
