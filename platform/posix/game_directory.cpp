/*
 * Turns a list of directory names into one open descriptor, in three steps whose order matters.
 * enterGameDirectory() has openTheWay() open the directories, then takes the account to work as,
 * and only then has mayEnter() check the right to search, so that the check is made as the account
 * that will do the work. A refusal in either of the last two steps closes the descriptor; on
 * success it passes to the caller, who must close it.
 */
#include "platform/posix/game_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/account_switch.h"
#include "platform/posix/directory_walk.h"
#include "platform/posix/file_access.h"
#include "platform/posix/system_failure.h"

namespace orbitrant {

DirectoryResult<int> openDirectories(const std::vector<std::string>& directories) {
    // The current directory as it is, as the program would find it without -C.
    int entered = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The flag is true when the starting directory itself failed, false when one of the given
    // names did.
    if (entered < 0) return DirectoryFailure{true, lastFailure(".")};
    for (std::size_t i = 0; i < directories.size(); ++i) {
        const bool last = i + 1 == directories.size();
        // For {"a", "b"}, "a" is checked now, because "b" is looked up through it, while "b" is
        // left to mayEnter().
        const FileResult<int> next =
            openDirectory(entered, directories[i], last ? SearchCheck::later : SearchCheck::now);
        ::close(entered);
        // The parent is closed by now and the failure already holds its error, so nothing is left
        // open here.
        if (!next) return DirectoryFailure{false, next.failure()};
        entered = *next;
    }
    return entered;
}

DirectoryResult<void> mayEnter(int directory, const std::vector<std::string>& directories) {
    const FileResult<> searchable = checkSearchable(directory, directories.empty() ? "." : directories.back());
    // An empty list means the starting directory, so the flag and the name "." match what
    // openDirectories() reports for it.
    if (!searchable) return DirectoryFailure{directories.empty(), searchable.failure()};
    return {};
}

namespace {

// The directories opened: by the running account as chdir(2) would, or by
// root a name at a time, refusing a way that another account could bend
// (platform/posix/directory_walk.h).
Expected<int, NotEntered> openTheWay(const std::vector<std::string>& directories, const std::string& directoryName,
                                     const std::string& currentName) {
    if (::geteuid() != 0) {
        const DirectoryResult<int> opened = openDirectories(directories);
        if (!opened) return NotEntered{opened.failure(), ""};
        return *opened;
    }
    const Expected<int, WalkStopped> walked = walkToDirectories(directories, currentName);
    if (walked) return *walked;
    const WalkStopped& stopped = walked.failure();
    if (stopped.directory) return NotEntered{stopped.directory, ""};
    const AccountLookup accounts = systemAccounts();
    // Reached only when no directory failed, so the walk must have set `unsafe` in that case.
    const UnsafeStep& step = *stopped.unsafe;
    return NotEntered{std::nullopt,
                      unsafeStepLine(step, directoryName, nameOfUser(step.fromUser, accounts),
                                     nameOfUser(step.toUser, accounts), accounts.byUser(step.toUser).has_value())};
}

}  // namespace

Expected<EnteredDirectory, NotEntered> enterGameDirectory(const std::vector<std::string>& directories,
                                                          const std::string& directoryName,
                                                          const std::string& currentName,
                                                          const std::optional<std::string>& account) {
    const Expected<int, NotEntered> opened = openTheWay(directories, directoryName, currentName);
    if (!opened) return opened.failure();
    const WorkingAccount working = takeTheGamesAccount(*opened, directoryName, account);
    if (working.outcome == WorkingAccount::Outcome::refused) {
        ::close(*opened);
        return NotEntered{std::nullopt, working.line};
    }
    if (const DirectoryResult<void> entered = mayEnter(*opened, directories); !entered) {
        ::close(*opened);
        return NotEntered{entered.failure(), ""};
    }
    // The line is passed on only after a switch; for other outcomes it stays empty.
    return EnteredDirectory{*opened,
                            working.outcome == WorkingAccount::Outcome::switched ? working.line : std::string()};
}

}  // namespace orbitrant
