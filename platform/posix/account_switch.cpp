/*
 * Settles which account a run works as in its game directory, and switches the process to it when
 * that is another account. takeTheGamesAccount() reads the directory's owner and mode from its
 * descriptor, has decideAccount() choose between staying, becoming and refusing, and hands only a
 * become to becomeForGood(). The choice itself makes no system call: it reaches the user database
 * through the AccountLookup it is given, which systemAccounts() fills with the real one. The
 * switch changes the whole process and is not rolled back when a later step fails, so a refused
 * outcome has to end the run.
 */
#include "platform/posix/account_switch.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/posix/system_failure.h"
#include "platform/system_reason.h"

namespace orbitrant {

namespace {

constexpr std::uint32_t kGroupWrite = 020;
constexpr std::uint32_t kOtherWrite = 002;

// getpwnam_r and getpwuid_r, with a buffer that grows as they ask.
template <typename Query>
std::optional<Account> lookUp(Query query) {
    // The strings of the passwd entry lie in this buffer, so it must outlive the copy made into
    // Account below.
    std::vector<char> buffer(1024);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = query(&entry, buffer.data(), buffer.size(), &found);
        // Doubles from 1024 bytes up to 1 MiB; an ERANGE at that size ends the search like any
        // other error.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown account is no error to these calls: they answer 0 and leave found null.
        // Callers see a failed lookup and a missing account alike, as no account.
        if (error != 0 || found == nullptr) return std::nullopt;
        return Account{found->pw_name, found->pw_uid, found->pw_gid};
    }
}

AccountDecision refused(const std::string& what) {
    // The prefix and the ending are added here, so callers pass only the middle of the line.
    return AccountDecision{AccountDecision::Kind::refuse, {}, "orbitrant: " + what + "; nothing was done"};
}

AccountDecision becoming(const Account& account, std::string who) {
    // Here the line is a bare phrase without prefix or ending, because takeTheGamesAccount() sets
    // it into either its success line or its failure line.
    return AccountDecision{AccountDecision::Kind::become, account, std::move(who)};
}

// "user 1234": a user id without an account, for a line. Formatted from one
// literal: short literals pieced together end up as instruction operands,
// where a scan of the program's strings finds fragments of words.
std::string userNumber(std::uint32_t user) {
    char text[32];
    std::snprintf(text, sizeof text, "user %u", static_cast<unsigned>(user));
    return text;
}

// "setgroups: Operation not permitted", from errno as the call left it.
std::string callFailed(const char* call) { return std::string(call) + ": " + systemReason(lastFailure(call)); }

// The account's groups, its own among them, as the group database has them.
std::optional<std::vector<gid_t>> groupsOf(const Account& account) {
    int count = 32;
    std::vector<gid_t> groups;
    for (int attempt = 0; attempt < 8; ++attempt) {
        groups.resize(static_cast<std::size_t>(count));
        int asked = count;
        if (::getgrouplist(account.name.c_str(), account.group, groups.data(), &asked) >= 0) {
            groups.resize(static_cast<std::size_t>(asked));
            return groups;
        }
        // Too few places: `asked` says how many it needs.
        count = std::max(asked, count * 2);
    }
    return std::nullopt;
}

// Whether the process still holds a capability (one that would let it
// become root again); false when the system does not say.
bool holdsCapabilities() {
    // A pid of 0 asks about the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // Version 3 splits each capability set over two 32-bit words, so both have to be empty.
    // Permitted counts as well as effective, since a permitted capability can be made effective
    // again.
    for (const __user_cap_data_struct& word : data) {
        if (word.permitted != 0 || word.effective != 0) return true;
    }
    return false;
}

// Becomes `account` for good: its groups, its group, its user, each
// checked, then checked again as the process now is. Why not, when it
// could not ("setgroups: Operation not permitted").
std::optional<std::string> becomeForGood(const Account& account) {
    const std::optional<std::vector<gid_t>> groups = groupsOf(account);
    if (!groups) return "its groups cannot be read";
    const auto user = static_cast<uid_t>(account.user);
    const auto group = static_cast<gid_t>(account.group);
    // The order matters: setting groups and group ids takes a privilege that normally goes with
    // the user id, so the user has to come last.
    if (::setgroups(groups->size(), groups->data()) != 0) return callFailed("setgroups");
    // All three ids are set, since a saved id left at 0 would let the process return to root.
    if (::setresgid(group, group, group) != 0) return callFailed("setgid");
    if (::setresuid(user, user, user) != 0) return callFailed("setuid");

    uid_t users[3] = {};
    gid_t ownGroups[3] = {};
    if (::getresuid(&users[0], &users[1], &users[2]) != 0 || ::getresgid(&ownGroups[0], &ownGroups[1], &ownGroups[2]) != 0) {
        return callFailed("getresuid");
    }
    const bool idsAreTheAccounts = std::all_of(std::begin(users), std::end(users), [&](uid_t u) { return u == user; }) &&
                                   std::all_of(std::begin(ownGroups), std::end(ownGroups), [&](gid_t g) { return g == group; });
    if (!idsAreTheAccounts) return "its user and group ids are not all the account's";
    // A failing count of -1 is raised to 0, so that it does not become a huge vector size; the
    // call below then reports the failure.
    std::vector<gid_t> held(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    if (::getgroups(static_cast<int>(held.size()), held.data()) != static_cast<int>(held.size())) {
        return callFailed("getgroups");
    }
    std::vector<gid_t> wanted = *groups;
    std::sort(held.begin(), held.end());
    std::sort(wanted.begin(), wanted.end());
    // Sorted and without repeats, the lists compare as sets: held 100, 27, 100 matches wanted 27,
    // 100.
    held.erase(std::unique(held.begin(), held.end()), held.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (held != wanted) return "its groups are not the account's";
    // No way back: a process that could become root again (capabilities
    // kept across the switch) is not the account.
    if (holdsCapabilities() || ::setuid(0) == 0 || ::setgid(0) == 0) return "it could still become root again";
    return std::nullopt;
}

}  // namespace

std::string nameOfUser(std::uint32_t user, const AccountLookup& accounts) {
    const std::optional<Account> account = accounts.byUser(user);
    return account ? account->name : userNumber(user);
}

AccountLookup systemAccounts() {
    return AccountLookup{
        [](const std::string& name) {
            // Capturing by reference is enough here, because lookUp() runs the query before it
            // returns.
            return lookUp([&](struct passwd* entry, char* buffer, std::size_t size, struct passwd** found) {
                return ::getpwnam_r(name.c_str(), entry, buffer, size, found);
            });
        },
        [](std::uint32_t user) {
            return lookUp([&](struct passwd* entry, char* buffer, std::size_t size, struct passwd** found) {
                return ::getpwuid_r(static_cast<uid_t>(user), entry, buffer, size, found);
            });
        },
    };
}

AccountDecision decideAccount(std::uint32_t runningUser, const DirectoryOwner& owner, const std::string& directoryName,
                              const std::optional<std::string>& requested, const AccountLookup& accounts) {
    // A named account settles the matter before owner and mode are looked at, so --user also works
    // in a directory that would be refused below.
    if (requested) {
        const std::string option = "--user " + *requested;
        const std::optional<Account> named = accounts.byName(*requested);
        if (!named) return refused(option + ": no such account");
        if (runningUser != 0) {
            if (named->user == runningUser) return AccountDecision{};
            return refused(option + ": only root can work as another account (this run's is " +
                           nameOfUser(runningUser, accounts) + ")");
        }
        // The test is on the user id, so an account with another name but id 0 is refused too.
        if (named->user == 0) return refused(option + ": names root; name the account to work as");
        return becoming(*named, named->name + " (--user) in " + directoryName);
    }
    if (runningUser != 0) return AccountDecision{};
    // For an owner other than root the mode plays no part: root gives up its rights whatever the
    // permissions are.
    if (owner.user != 0) {
        const std::optional<Account> account = accounts.byUser(owner.user);
        if (!account) {
            return refused("cannot work as " + userNumber(owner.user) + ", the owner of " + directoryName +
                           ": no account has that user id");
        }
        return becoming(*account, account->name + ", the owner of " + directoryName);
    }
    // Mode 0755 leaves 0 and root stays; 0775 leaves 020, "group"; 01777 leaves 022, "group and
    // other", as the sticky bit is not considered.
    const std::uint32_t writable = owner.mode & (kGroupWrite | kOtherWrite);
    if (writable == 0) return AccountDecision{};
    const char* which = writable == (kGroupWrite | kOtherWrite) ? "group and other"
                        : writable == kGroupWrite                ? "group"
                                                                 : "other";
    return refused(directoryName + ": owned by root but writable by other accounts (" + which +
                   " write permission); name the account to work as with --user NAME");
}

WorkingAccount takeTheGamesAccount(int directory, const std::string& directoryName,
                                   const std::optional<std::string>& requested) {
    struct stat info {};
    // Asking the descriptor and not the name judges the very directory that was opened, even if
    // the name has since come to lead elsewhere.
    if (::fstat(directory, &info) != 0) {
        return WorkingAccount{WorkingAccount::Outcome::refused,
                              "orbitrant: " + directoryName + ": " + systemReason(lastFailure(directoryName)) +
                                  "; nothing was done"};
    }
    // The mask drops the file type: 040755 becomes 0755.
    const DirectoryOwner owner{static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_mode & 07777)};
    const AccountDecision decision = decideAccount(static_cast<std::uint32_t>(::geteuid()), owner, directoryName,
                                                   requested, systemAccounts());
    switch (decision.kind) {
        case AccountDecision::Kind::stay: return WorkingAccount{};
        case AccountDecision::Kind::refuse: return WorkingAccount{WorkingAccount::Outcome::refused, decision.line};
        case AccountDecision::Kind::become: break;
    }
    // A value here is the reason for failure; none means the switch is complete and checked.
    if (const std::optional<std::string> why = becomeForGood(decision.account)) {
        return WorkingAccount{WorkingAccount::Outcome::refused,
                              "orbitrant: cannot work as " + decision.line + ": " + *why + "; nothing was done"};
    }
    return WorkingAccount{WorkingAccount::Outcome::switched, "orbitrant: working as " + decision.line};
}

}  // namespace orbitrant
