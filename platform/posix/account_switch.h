#pragma once
// The account a run works as in its game directory, on a POSIX system.
//
// Every name in a directory that another account may write is that
// account's choice: a link to a file that only root may change, a FIFO, a
// forged record journal. Root acting on such names would do there what the
// account cannot do itself. So a run by root (an effective user id of 0)
// becomes the directory's owner before it opens anything in it, as
// privileged tools do in a directory that others can write (logrotate's
// su, a mail system's delivery): the account's supplementary groups, its
// group, then its user, each checked, all three of the real, effective and
// saved ids, for good (setuid(0) fails afterwards). It then reaches only
// what that account could reach, and trusts only what that account made.
//
//   owned by another account       root becomes it; refused when no account
//                                  has the owner's user id
//   owned by root, writable by     root works as root
//   no one else
//   owned by root, writable by     refused, unless --user names the account
//   another account (group or      to work as
//   other write permission)
//   --user NAME                    root becomes NAME instead of the owner; a
//                                  run that is not root takes it only when
//                                  NAME is the account it runs as
//
// A refusal comes before any file in the directory is touched, and the
// program ends (status 1). The directory is looked at through a descriptor
// that may be an O_PATH one: fstat() needs no permission on the directory,
// so root without CAP_DAC_READ_SEARCH (a systemd service that holds only
// CAP_SETUID and CAP_SETGID) can tell whose it is before the switch.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orbitrant {

// An account of the user database.
struct Account {
    std::string name;
    std::uint32_t user = 0;
    std::uint32_t group = 0;  // its primary group
};

// The user database, as the decision looks accounts up.
struct AccountLookup {
    std::function<std::optional<Account>(const std::string& name)> byName;
    std::function<std::optional<Account>(std::uint32_t user)> byUser;
};

// The system's user database (getpwnam_r, getpwuid_r).
AccountLookup systemAccounts();

// An account's name for a line: its name, or "user 1234" when no account
// has the user id.
std::string nameOfUser(std::uint32_t user, const AccountLookup& accounts);

// Whose a game directory is.
struct DirectoryOwner {
    std::uint32_t user = 0;
    std::uint32_t mode = 0;  // its permission bits
};

// What a run does about its account.
struct AccountDecision {
    enum class Kind {
        stay,    // works as it was started
        become,  // becomes `account`
        refuse,  // ends with `line`
    };
    Kind kind = Kind::stay;
    Account account;
    // become: who the account is, for the lines ("gameop, the owner of
    // /srv/bbs/tw2"); refuse: the problem line.
    std::string line;
};

// Decides, for a run whose effective user id is `runningUser`, in the game
// directory `directoryName` owned as `owner` says, with `requested` the
// account --user names (none when not given).
AccountDecision decideAccount(std::uint32_t runningUser, const DirectoryOwner& owner, const std::string& directoryName,
                              const std::optional<std::string>& requested, const AccountLookup& accounts);

// What taking the account did.
struct WorkingAccount {
    enum class Outcome { unchanged, switched, refused };
    Outcome outcome = Outcome::unchanged;
    // switched: "orbitrant: working as gameop, the owner of /srv/bbs/tw2";
    // refused: the problem line, ending "nothing was done".
    std::string line;
};

// Takes the account the run works as in the game directory `directory` (a
// descriptor; O_PATH will do), named `directoryName` in the lines, as
// decideAccount() says, and becomes it for good.
WorkingAccount takeTheGamesAccount(int directory, const std::string& directoryName,
                                   const std::optional<std::string>& requested);

}  // namespace orbitrant
