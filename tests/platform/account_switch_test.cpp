// Which account a run works as in its game directory: the decision from who
// runs it, whose the directory is and what --user names, over a user
// database of the test's own. (Becoming the account is tried with real
// processes end to end: tests/e2e/root_e2e_test.cpp.)

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/account_switch.h"

using namespace orbitrant;

namespace {

// The group of tw2 (50) differs from its user id (1002), so a decision that took the user id for
// the group would fail here, which gameop's equal ids could not show.
const std::vector<Account> kAccounts = {{"root", 0, 0}, {"gameop", 1001, 1001}, {"tw2", 1002, 50}};

// The two functions answer by name and by user id, each searching kAccounts from the front;
// nullopt stands for an account that does not exist, so nothing here depends on the accounts of
// the machine.
AccountLookup testAccounts() {
    return AccountLookup{
        [](const std::string& name) -> std::optional<Account> {
            for (const Account& account : kAccounts) {
                if (account.name == name) return account;
            }
            return std::nullopt;
        },
        [](std::uint32_t user) -> std::optional<Account> {
            for (const Account& account : kAccounts) {
                if (account.user == user) return account;
            }
            return std::nullopt;
        },
    };
}

// One row of the decision table: the first three inputs and the request go to decideAccount, the
// last three fields are what must come back.
struct DecisionCase {
    const char* what;
    std::uint32_t running;
    DirectoryOwner owner;
    // No value means that --user was not given, in which case the directory's owner decides for
    // root.
    std::optional<std::string> requested;
    AccountDecision::Kind kind;
    // Empty for stay and refuse, where the test does not look at the account.
    const char* account;  // become: whom
    const char* line;     // become: who, as the lines say it; refuse: the problem line
};

using Kind = AccountDecision::Kind;
const char* const kDir = "/srv/bbs/tw2";

// The modes are octal, and the same mode can lead to different answers by owner. With 0775 the
// group write bit (0020) is set: owned by 1001, root becomes gameop, but owned by root it refuses,
// since no owner tells it whom to become. Naming tw2 settles that case. For an account other than
// root the directory plays no part; it stays itself or is refused for the name it gave.
const DecisionCase kDecisions[] = {
    {"RootBecomesTheOwner", 0, {1001, 0755}, std::nullopt, Kind::become, "gameop", "gameop, the owner of /srv/bbs/tw2"},
    {"RootBecomesTheOwnerOfAGroupWritableDirectory", 0, {1001, 0775}, std::nullopt, Kind::become, "gameop",
     "gameop, the owner of /srv/bbs/tw2"},
    {"RootStaysInItsOwnDirectory", 0, {0, 0755}, std::nullopt, Kind::stay, "", ""},
    {"RootStaysInItsOwnClosedDirectory", 0, {0, 0700}, std::nullopt, Kind::stay, "", ""},
    {"RootRefusesItsDirectoryThatItsGroupMayWrite", 0, {0, 0775}, std::nullopt, Kind::refuse, "",
     "orbitrant: /srv/bbs/tw2: owned by root but writable by other accounts (group write permission); name the "
     "account to work as with --user NAME; nothing was done"},
    {"RootRefusesItsDirectoryThatAnyoneMayWrite", 0, {0, 01777}, std::nullopt, Kind::refuse, "",
     "orbitrant: /srv/bbs/tw2: owned by root but writable by other accounts (group and other write permission); "
     "name the account to work as with --user NAME; nothing was done"},
    {"RootRefusesAnOwnerWithoutAnAccount", 0, {4242, 0755}, std::nullopt, Kind::refuse, "",
     "orbitrant: cannot work as user 4242, the owner of /srv/bbs/tw2: no account has that user id; nothing was done"},
    {"RootBecomesTheNamedAccountInItsGroupWritableDirectory", 0, {0, 0770}, "tw2", Kind::become, "tw2",
     "tw2 (--user) in /srv/bbs/tw2"},
    {"RootBecomesTheNamedAccountRatherThanTheOwner", 0, {1001, 0755}, "tw2", Kind::become, "tw2",
     "tw2 (--user) in /srv/bbs/tw2"},
    {"RootRefusesAnUnknownName", 0, {1001, 0755}, "nosuch", Kind::refuse, "",
     "orbitrant: --user nosuch: no such account; nothing was done"},
    {"RootRefusesToBeNamedItself", 0, {0, 0755}, "root", Kind::refuse, "",
     "orbitrant: --user root: names root; name the account to work as; nothing was done"},
    {"AnAccountWorksAsItselfAnywhere", 1001, {1002, 0777}, std::nullopt, Kind::stay, "", ""},
    {"AnAccountMayNameItself", 1001, {1002, 0755}, "gameop", Kind::stay, "", ""},
    {"AnAccountMayNotNameAnother", 1001, {1001, 0755}, "tw2", Kind::refuse, "",
     "orbitrant: --user tw2: only root can work as another account (this run's is gameop); nothing was done"},
    {"AnAccountWithoutANameMayNotNameAnother", 4242, {4242, 0755}, "tw2", Kind::refuse, "",
     "orbitrant: --user tw2: only root can work as another account (this run's is user 4242); nothing was done"},
    {"AnAccountMayNotNameAnUnknownOne", 1001, {1001, 0755}, "nosuch", Kind::refuse, "",
     "orbitrant: --user nosuch: no such account; nothing was done"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecisionCase; a failure then shows the name of the case instead of its raw bytes.
void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.what; }

class AccountDecisions : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(AccountDecisions, FollowWhoRunsWhoseTheDirectoryIsAndWhatIsNamed) {
    const DecisionCase& c = GetParam();
    const AccountDecision decision = decideAccount(c.running, c.owner, kDir, c.requested, testAccounts());
    EXPECT_EQ(decision.kind, c.kind);
    // Compared for every kind, so a run that stays must also come back with an empty line.
    EXPECT_EQ(decision.line, c.line);
    if (c.kind == Kind::become) {
        EXPECT_EQ(decision.account.name, c.account);
        // The table names the account alone; its user and group ids are looked up in kAccounts, so
        // that a decision with the right name but wrong ids fails.
        for (const Account& account : kAccounts) {
            if (account.name == c.account) {
                EXPECT_EQ(decision.account.user, account.user);
                EXPECT_EQ(decision.account.group, account.group);
            }
        }
    }
}

// GoogleTest takes letters, digits and underscores in a test name and needs each to be unique, so
// a new row's first field must keep to that.
INSTANTIATE_TEST_SUITE_P(Accounts, AccountDecisions, ::testing::ValuesIn(kDecisions),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
