// Root in a game directory that another account owns, with real processes:
// the account (nobody) plants what it likes there (links to files only root
// may change, FIFOs, directories, forged journals, a set-user-ID planet file,
// the names of the program's temporary files and journals taken in advance),
// and root runs the move, the report, the menu or the start's repair. The
// run becomes the account before it opens anything there and says so; it
// changes nothing outside the directory, gives no file an execute or
// set-ID bit, and does its work or refuses it with the right line. A run
// that cannot become the account (no capability, an owner without an
// account, a directory of root's that others may write) refuses before it
// touches any file.
//
// Suites: RootPlants (the account's plants by what root runs, MOVE and
// REPORT), RootAccounts (who the run becomes, or why not), RootScene (the
// menu's G, C and A in tmux, and the start's repair). They need root;
// elsewhere each is skipped with a message.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "platform/posix/file_access.h"
#include "store/journal_format.h"
#include "store/record_journal.h"

using namespace orbitrant;
using namespace orbitrant::live_game;

namespace {

constexpr uid_t kAccount = 65534;  // nobody
constexpr gid_t kAccountGroup = 65534;
constexpr const char* kAccountName = "nobody";
constexpr const char* kSkip = "needs root, to run the program as root in a directory of another account's";
constexpr std::size_t kSlots = 8;

// ---- files as they stand ---------------------------------------------------

// An entry as lstat tells it, with the bytes of a regular file and the
// target of a link: what must not change.
struct EntryState {
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    Bytes bytes;
    std::string target;

    bool operator==(const EntryState&) const = default;
};

std::optional<EntryState> stateOf(const std::string& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return std::nullopt;
    EntryState state{entry.st_ino, entry.st_mode, entry.st_uid, entry.st_gid, {}, {}};
    if (S_ISREG(entry.st_mode)) state.bytes = readAll(path);
    if (S_ISLNK(entry.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length > 0) state.target.assign(target, static_cast<std::size_t>(length));
    }
    return state;
}

std::map<std::string, EntryState> statesIn(const std::string& directory) {
    std::map<std::string, EntryState> states;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (const std::optional<EntryState> state = stateOf(directory + "/" + name)) states[name] = *state;
    }
    return states;
}

// ---- runs ------------------------------------------------------------------

struct ProgramRun {
    int status = -1;
    std::string output;
    std::string errors;

    std::string all() const { return output + errors; }
};

std::string textOf(const std::string& path) {
    const Bytes bytes = readAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The program as root, from the root directory, with `arguments`;
// `inChild` runs in the child before the program (a sandbox of its own).
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::function<bool()>& inChild = {}) {
    static int runs = 0;
    const std::string stem = "/tmp/orbitrant-root-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++runs);
    const std::string out = stem + ".out";
    const std::string err = stem + ".err";
    const std::string program = programPath();
    std::vector<std::string> argv = {"orbitrant"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int in = ::open("/dev/null", O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || outFd < 0 || errFd < 0 || ::chdir("/") != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (inChild && !inChild()) ::_exit(125);
        std::vector<char*> pointers;
        for (std::string& argument : argv) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        ::execv(program.c_str(), pointers.data());
        ::_exit(127);
    }
    ProgramRun run;
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child) {
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    run.output = textOf(out);
    run.errors = textOf(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

// In a child: keeps only the capabilities `kept` says, in the bounding,
// permitted, effective and inheritable sets, so that the program (root all
// the same) holds no other.
bool keepCapabilities(const std::function<bool(int)>& kept) {
    for (int capability = 0; capability < 64; ++capability) {
        if (!kept(capability) && ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && errno != EINVAL) return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (int capability = 0; capability < 64; ++capability) {
        if (kept(capability)) continue;
        const auto bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
        data[capability / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// In a child: becomes the account for good.
bool becomeTheAccount() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kAccountGroup) == 0 && ::setuid(kAccount) == 0;
}

std::string workingLine(const std::string& directory) {
    return "orbitrant: working as nobody, the owner of " + directory;
}

// ---- the scene -------------------------------------------------------------

// The game's directory given to the account, and beside it a directory that
// only root may change: a copy of a password file anyone may read, one only
// root may read, and a set-user-ID program of root's (that holds a planet
// file's bytes, so that it reads as one).
class Scene {
public:
    Scene() {
        std::vector<PlanetRecord> list(kSlots);
        list[1] = makeGamePlanet("Terra", 3);
        list[2] = makeWanderer("Alpha", 4);
        list[4] = makeWanderer("Beta", 6);
        planets = planetFileBytes(list);
        dir.writeFile("TWPLAN.DAT", planets);
        dir.writeFile("TWCFIG.DAT", configFileBytes(100));
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(kSlots)));
        EXPECT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        EXPECT_EQ(::chown(dir.path().c_str(), kAccount, kAccountGroup), 0);
        for (const char* name : {"TWPLAN.DAT", "TWCFIG.DAT", "ZORVELIX.DAT"}) own(name);

        outside.writeText("passwd", "root:x:0:0:root:/root:/bin/bash\nnobody:x:65534:65534::/:/bin/false\n");
        EXPECT_EQ(::chmod(outside.at("passwd").c_str(), 0644), 0);
        outside.writeText("shadow", "root:$6$secret:19000:0:99999:7:::\n");
        EXPECT_EQ(::chmod(outside.at("shadow").c_str(), 0600), 0);
        outside.writeFile("setuid", planets);
        EXPECT_EQ(::chmod(outside.at("setuid").c_str(), 06755), 0);
        EXPECT_EQ(::chmod(outside.path().c_str(), 0755), 0);
    }

    // What the account plants: entries of its own in its directory.
    void own(const std::string& name) const {
        EXPECT_EQ(::lchown(dir.at(name).c_str(), kAccount, kAccountGroup), 0) << name;
    }
    void link(const std::string& name, const std::string& target) const {
        ::unlink(dir.at(name).c_str());
        EXPECT_EQ(::symlink(target.c_str(), dir.at(name).c_str()), 0) << name;
        own(name);
    }
    void fifo(const std::string& name) const {
        EXPECT_EQ(::mkfifo(dir.at(name).c_str(), 0644), 0) << name;
        own(name);
    }
    void folder(const std::string& name) const {
        EXPECT_EQ(::mkdir(dir.at(name).c_str(), 0755), 0) << name;
        own(name);
    }
    void file(const std::string& name, const Bytes& bytes, mode_t mode, uid_t owner = kAccount) const {
        dir.writeFile(name, bytes);
        // (The owner first: a change of owner takes set-ID bits away.)
        EXPECT_EQ(::lchown(dir.at(name).c_str(), owner, owner == 0 ? 0 : kAccountGroup), 0) << name;
        EXPECT_EQ(::chmod(dir.at(name).c_str(), mode), 0) << name;
    }

    // Nothing outside the directory changed, and nothing was made there.
    void expectOutsideUnchanged(const std::map<std::string, EntryState>& before) const {
        EXPECT_TRUE(statesIn(outside.path()) == before) << "a file outside the game's directory changed";
    }

    // No file gained an execute or set-ID bit (a file that was there, under
    // any name, keeps its mode), and every file the run made is the
    // account's, with neither.
    void expectNoFileGainedBits(const std::map<std::string, EntryState>& before) const {
        // (A file that was there keeps its name and file number, or has
        // another name for the same bytes: a number that a removed file left
        // may be a new file's.)
        for (const auto& [name, state] : statesIn(dir.path())) {
            if (!S_ISREG(state.mode)) continue;
            const auto was = std::find_if(before.begin(), before.end(), [&](const auto& entry) {
                return entry.second.inode == state.inode && (entry.first == name || entry.second.bytes == state.bytes);
            });
            if (was != before.end()) {
                EXPECT_EQ(state.mode, was->second.mode) << name << "'s mode changed";
                continue;
            }
            EXPECT_EQ(state.mode & 07111, 0u) << name << " was made with mode " << std::oct << (state.mode & 07777);
            EXPECT_EQ(state.owner, kAccount) << name << " was made by another account";
        }
    }

    GameDirectory dir;
    GameDirectory outside;
    Bytes planets;
};

// The outcome of one run: its status and a part of a line it says (%o: the
// directory outside the game's).
struct Outcome {
    int status;
    const char* says;
};

std::string expanded(const char* text, const std::string& outside) {
    std::string line = text;
    for (std::size_t at = line.find("%o"); at != std::string::npos; at = line.find("%o")) line.replace(at, 2, outside);
    return line;
}

// A journal made up by the account for the password file behind a planet
// file's name: it would put `forged` over the file's first bytes, which it
// makes look cut in two, as a killed run's record.
Bytes forgedJournal(const std::string& target, const std::string& forged) {
    const Bytes onFile = readAll(target);
    const std::size_t length = std::min<std::size_t>(onFile.size(), 64);
    JournalEntry entry{JournalTarget::planetFile, 0, Bytes(onFile.begin(), onFile.begin() + length),
                       Bytes(onFile.begin(), onFile.begin() + length)};
    // What is on file: new bytes up to the cut, old ones after it.
    for (std::size_t i = 0; i < forged.size() && i < length; ++i) entry.after[length - forged.size() + i] = forged[i];
    entry.before[0] ^= 0x20;
    struct stat info {};
    ::stat(target.c_str(), &info);
    JournalBlock block{{"TWPLAN.DAT", info.st_size, info.st_ino}, {}, {entry}};
    Bytes bytes = encodeJournalHeader(JournalState::open);
    appendJournalBlock(bytes, block);
    return bytes;
}

// The next pids, as a run started next may get one: names built on them are
// names guessed in advance.
std::vector<long> nextPids(int count) {
    long last = 0;
    if (FILE* file = std::fopen("/proc/sys/kernel/ns_last_pid", "r")) {
        if (std::fscanf(file, "%ld", &last) != 1) last = 0;
        std::fclose(file);
    }
    std::vector<long> pids;
    for (int i = 1; i <= count; ++i) pids.push_back(last + i);
    return pids;
}

// ---- the account's plants by what root runs --------------------------------

struct PlantCase {
    const char* name;
    std::function<void(Scene& scene)> plant;
    Outcome move;
    Outcome report;
    // Regular files of the account's that the move removes (temporary files
    // that killed runs left); anything else planted stays as it was.
    std::vector<std::string> removedByTheMove;
};

void PrintTo(const PlantCase& c, std::ostream* out) { *out << c.name; }

class RootPlants : public ::testing::TestWithParam<PlantCase> {};

const PlantCase kPlants[] = {
    {"ReportLinkedToARootFile",
     [](Scene& s) { s.link("KESTRUM.RPT", s.outside.at("passwd")); },
     {1, "orbitrant: %o/KESTRUM.*.TMP: Permission denied; the wanderers were moved"},
     {1, "orbitrant: %o/KESTRUM.*.TMP: Permission denied; no report was written"},
     {}},
    {"RegenFileLinkedToARootOnlyFileOfAnotherLength",
     [](Scene& s) { s.link("ZORVELIX.DAT", s.outside.at("shadow")); },
     {1, "orbitrant: ZORVELIX.DAT: Permission denied; no wanderer was moved"},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {}},
    {"PlanetFileLinkedToASetUserIdFileOfRoots",
     [](Scene& s) { s.link("TWPLAN.DAT", s.outside.at("setuid")); },
     {1, "orbitrant: TWPLAN.DAT: Permission denied; no wanderer was moved"},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {}},
    {"ForgedJournalForARootFileBehindThePlanetFilesName",
     [](Scene& scene) {
         scene.link("TWPLAN.DAT", scene.outside.at("passwd"));
         scene.file("ORBITRANT.0123456789ABCDEF.JNL", forgedJournal(scene.outside.at("passwd"), "0000"), 0600);
     },
     {1, "orbitrant: TWPLAN.DAT: Permission denied; no wanderer was moved"},
     {0, "Listed 0 wanderers; KESTRUM.RPT written."},
     {}},
    {"SetUserIdPlanetFileOfTheAccountsOwn",
     [](Scene& scene) {
         EXPECT_EQ(::chmod(scene.dir.at("TWPLAN.DAT").c_str(), 06777), 0);
         scene.file("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(5)), 06755);
     },
     {0, "Planet slots changed from 5 to 8: the settings of slots 1 to 4 were kept, new slots take the defaults; the "
         "old file is in ZORVELIX.BAK."},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {}},
    {"NamesOfTemporaryFilesTakenInAdvance",
     [](Scene& scene) {
         scene.fifo("ZORVELIX.TMP");
         scene.folder("ZORVELIX.BTM");
         for (const long pid : nextPids(20)) scene.link("KESTRUM." + std::to_string(pid) + ".TMP", "nowhere");
         scene.fifo("ZORVELIX.0123456789ABCDEF.TMP");
         scene.folder("ZORVELIX.0123456789ABCDEF.BTM");
         scene.link("KESTRUM.0123456789ABCDEF.TMP", scene.outside.at("shadow"));
         // A rebuild is due.
         scene.file("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(5)), 0644);
     },
     {0, "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written."},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {}},
    {"NamesOfJournalsTakenInAdvance",
     [](Scene& scene) {
         scene.fifo("ORBITRANT." + std::to_string(nextPids(1)[0]) + ".JNL");
         scene.folder("ORBITRANT.0123456789ABCDEF.NEW");
         scene.link("ORBITRANT.FEDCBA9876543210.JNL", scene.outside.at("shadow"));
     },
     {0, "ORBITRANT.FEDCBA9876543210.JNL: a symbolic link; not used as a record journal, left where it is"},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {}},
    {"AJournalThatRootLeftEarlier",
     [](Scene& s) { s.file("ORBITRANT.0000000000000002.JNL", Bytes(64, 0x4A), 0600, 0); },
     {0, "ORBITRANT.0000000000000002.JNL: made by another account; not used as a record journal, left where it is"},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {}},
    {"TemporaryFilesThatKilledRunsLeft",
     [](Scene& scene) {
         for (const char* name : {"ZORVELIX.00000000DEADBEEF.TMP", "ZORVELIX.00000000DEADBEEF.BTM",
                                  "KESTRUM.00000000DEADBEEF.TMP"}) {
             scene.file(name, Bytes(30, 1), 0600);
         }
         // Another account's (an earlier run of root's), and one of an
         // earlier version's names: left.
         scene.file("KESTRUM.0000000000000001.TMP", Bytes(30, 2), 0600, 0);
         scene.file("ZORVELIX.TMP", Bytes(30, 3), 0600);
     },
     {0, "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written."},
     {0, "Listed 2 wanderers; KESTRUM.RPT written."},
     {"ZORVELIX.00000000DEADBEEF.TMP", "ZORVELIX.00000000DEADBEEF.BTM", "KESTRUM.00000000DEADBEEF.TMP"}},
};

TEST_P(RootPlants, RootWorksAsTheAccountAndReachesNoFurther) {
    if (::geteuid() != 0) GTEST_SKIP() << kSkip;
    const PlantCase& c = GetParam();
    for (const char* command : {"MOVE", "REPORT"}) {
        SCOPED_TRACE(command);
        const bool move = std::string(command) == "MOVE";
        // A scene of its own for each command.
        Scene scene;
        c.plant(scene);
        if (HasFailure()) return;
        const std::map<std::string, EntryState> outsideBefore = statesIn(scene.outside.path());
        const std::map<std::string, EntryState> before = statesIn(scene.dir.path());

        const ProgramRun run = runProgram({"-C", scene.dir.path(), command});
        const Outcome& expected = move ? c.move : c.report;
        const std::string says = expanded(expected.says, scene.outside.path());
        EXPECT_EQ(run.status, expected.status) << run.all();
        EXPECT_NE(run.all().find(says), std::string::npos) << says << "\nin\n" << run.all();
        // The switch is said once, first.
        const std::vector<std::string> lines = linesOf(run.output);
        ASSERT_FALSE(lines.empty()) << run.all();
        EXPECT_EQ(withoutTimeStamp(lines[0]), workingLine(scene.dir.path()));
        const std::string all = run.all();
        EXPECT_EQ(all.find("working as", all.find("working as") + 1), std::string::npos) << all;

        scene.expectOutsideUnchanged(outsideBefore);
        scene.expectNoFileGainedBits(before);
        if (run.status != 0) {
            for (const auto& [name, state] : statesIn(scene.dir.path())) {
                EXPECT_EQ(before.count(name), 1u) << "a run that failed made " << name;
            }
        }
        // What the account planted is as it was, but the leftovers a move
        // removes; of the game's own files, only those that are links.
        const std::map<std::string, EntryState> after = statesIn(scene.dir.path());
        for (const auto& [name, state] : before) {
            const bool gameFile = name == "TWPLAN.DAT" || name == "TWCFIG.DAT" || name == "ZORVELIX.DAT" ||
                                  name == "ZORVELIX.BAK" || name == "KESTRUM.RPT";
            if (gameFile && !S_ISLNK(state.mode)) continue;
            const bool removed = move && std::find(c.removedByTheMove.begin(), c.removedByTheMove.end(), name) !=
                                             c.removedByTheMove.end();
            if (removed) {
                EXPECT_EQ(after.count(name), 0u) << name << " was left";
            } else {
                EXPECT_TRUE(after.count(name) && after.at(name) == state) << name << " was changed or removed";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Root, RootPlants, ::testing::ValuesIn(kPlants),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- who the run becomes, or why not ----------------------------------------

struct AccountCase {
    const char* name;
    uid_t owner;            // of the game's directory and its files
    mode_t mode;            // the directory's
    std::vector<std::string> options;
    // Runs in the child before the program; false when it could not.
    std::function<bool()> sandbox;
    int status;
    const char* says;  // %d: the game's directory
};

void PrintTo(const AccountCase& c, std::ostream* out) { *out << c.name; }

bool withoutSetId() {
    return keepCapabilities([](int capability) { return capability != CAP_SETUID && capability != CAP_SETGID; });
}

// As a systemd service whose bounding set holds CAP_SETUID and CAP_SETGID
// alone: root, but without the right to search a directory not its own.
bool onlySetId() {
    return keepCapabilities([](int capability) { return capability == CAP_SETUID || capability == CAP_SETGID; });
}

const AccountCase kAccounts[] = {
    {"TheOwnerOfAClosedDirectoryInAServiceThatHoldsOnlySetId", kAccount, 0700, {}, onlySetId, 0,
     "orbitrant: working as nobody, the owner of %d"},
    {"NoCapabilityToBecomeTheOwner", kAccount, 0755, {}, withoutSetId, 1,
     "orbitrant: cannot work as nobody, the owner of %d: setgroups: Operation not permitted; nothing was done"},
    {"AnOwnerWithoutAnAccount", 4242, 0755, {}, {}, 1,
     "orbitrant: cannot work as user 4242, the owner of %d: no account has that user id; nothing was done"},
    {"RootsDirectoryThatItsGroupMayWrite", 0, 0775, {}, {}, 1,
     "orbitrant: %d: owned by root but writable by other accounts (group write permission); name the account to work "
     "as with --user NAME; nothing was done"},
    {"RootsDirectoryThatItsGroupMayWriteWithTheAccountNamed", 0, 0775, {"--user", kAccountName}, {}, 0,
     "orbitrant: working as nobody (--user) in %d"},
    {"AnAccountNamedThatDoesNotExist", kAccount, 0755, {"--user", "no-such-account"}, {}, 1,
     "orbitrant: --user no-such-account: no such account; nothing was done"},
};

class RootAccounts : public ::testing::TestWithParam<AccountCase> {};

TEST_P(RootAccounts, TheRunBecomesTheAccountOrChangesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << kSkip;
    const AccountCase& c = GetParam();
    if (c.owner != 0 && c.owner != kAccount && ::getpwuid(c.owner) != nullptr) {
        GTEST_SKIP() << "user " << c.owner << " has an account here; the owner without one is not tried";
    }
    GameDirectory dir;
    writeSmallGame(dir, 2, 10);
    // The game's files are the account's (in root's directory too, for the
    // account that --user names), the directory as the case says.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), c.owner == 0 ? kAccount : c.owner, kAccountGroup), 0);
    }
    ASSERT_EQ(::chown(dir.path().c_str(), c.owner, kAccountGroup), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), c.mode), 0);
    const std::map<std::string, EntryState> before = statesIn(dir.path());

    std::vector<std::string> arguments = c.options;
    for (const char* argument : {"-C", dir.path().c_str(), "MOVE"}) arguments.emplace_back(argument);
    const ProgramRun run = runProgram(arguments, c.sandbox);
    EXPECT_EQ(run.status, c.status) << run.all();
    std::string said = c.says;
    if (const std::size_t at = said.find("%d"); at != std::string::npos) said.replace(at, 2, dir.path());
    EXPECT_NE(run.all().find(said), std::string::npos) << said << "\nin\n" << run.all();
    if (c.status != 0) {
        EXPECT_TRUE(statesIn(dir.path()) == before) << "a run that refused changed the directory";
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(linesOf(run.errors).size(), 1u) << run.errors;
    } else {
        EXPECT_NE(run.output.find("Moved 2 wanderers"), std::string::npos) << run.all();
        for (const auto& [name, state] : statesIn(dir.path())) EXPECT_EQ(state.owner, kAccount) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Root, RootAccounts, ::testing::ValuesIn(kAccounts),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the way to the game directory -----------------------------------------

// The account owns a directory on the way to its game: it can put there, in
// place of its game directory, a link to root's game or a directory of
// another account's. Root does not follow such a way; it takes the
// account's own game directory there, and a link that root's directory holds.
struct WayCase {
    const char* name;
    const char* entry;  // what -C names in the account's directory ("" for the link of root's)
    int status;
    const char* says;   // part of the one line; %a the account's directory
};

const WayCase kWays[] = {
    {"TheAccountsOwnGameInItsDirectory", "game", 0, "orbitrant: working as nobody, the owner of %a/game"},
    {"ALinkOfTheAccountsToRootsGame", "linked", 1,
     "orbitrant: %a/linked: the way there leaves %a, a directory of nobody's, for one of root's; nobody could change "
     "where it leads, so root does not take it: make %a root's, or give -C a way through root's directories; "
     "nothing was done"},
    {"ARelativeLinkOfTheAccountsOutOfItsDirectory", "relative", 1,
     "orbitrant: %a/relative: the way there leaves %a, a directory of nobody's, for one of root's;"},
    {"ADirectoryOfAnotherAccountsInTheAccounts", "theirs", 1,
     "orbitrant: %a/theirs: the way there leaves %a, a directory of nobody's, for one of user 4243's; nobody could "
     "change where it leads, so root does not take it: make %a root's, or give -C a way through root's "
     "directories; nothing was done"},
    {"ALinkInRootsDirectoryToTheAccountsGame", "", 0, "orbitrant: working as nobody, the owner of %r"},
};

void PrintTo(const WayCase& c, std::ostream* out) { *out << c.name; }

class RootWays : public ::testing::TestWithParam<WayCase> {};

TEST_P(RootWays, AWayThatAnotherAccountCouldBendIsNotTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << kSkip;
    if (::getpwuid(4243) != nullptr) GTEST_SKIP() << "user 4243 has an account here";
    const WayCase& c = GetParam();
    // Root's game, in root's directory; the account's directory holding its
    // own game, a directory of user 4243's with a game and links to root's.
    GameDirectory roots;
    writeSmallGame(roots, 2, 10);
    ASSERT_EQ(::chmod(roots.path().c_str(), 0755), 0);
    GameDirectory account;
    const auto copyGame = [&](const std::string& to, uid_t owner) {
        std::filesystem::create_directory(to);
        std::filesystem::copy(roots.path(), to, std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::directory_iterator(to)) {
            ASSERT_EQ(::lchown(entry.path().c_str(), owner, kAccountGroup), 0);
        }
        ASSERT_EQ(::chown(to.c_str(), owner, kAccountGroup), 0);
    };
    copyGame(account.at("game"), kAccount);
    copyGame(account.at("theirs"), 4243);
    ASSERT_EQ(::symlink(roots.path().c_str(), account.at("linked").c_str()), 0);
    const std::string rootsName = std::filesystem::path(roots.path()).filename().string();
    ASSERT_EQ(::symlink(("../" + rootsName).c_str(), account.at("relative").c_str()), 0);
    for (const char* link : {"linked", "relative"}) ASSERT_EQ(::lchown(account.at(link).c_str(), kAccount, kAccountGroup), 0);
    ASSERT_EQ(::chown(account.path().c_str(), kAccount, kAccountGroup), 0);
    ASSERT_EQ(::chmod(account.path().c_str(), 0755), 0);
    // Root's own link to the account's game, in root's directory.
    const std::string rootsLink = roots.at("to-the-game");
    ASSERT_EQ(::symlink(account.at("game").c_str(), rootsLink.c_str()), 0);
    const std::map<std::string, EntryState> rootsBefore = statesIn(roots.path());
    const std::map<std::string, EntryState> theirsBefore = statesIn(account.at("theirs"));

    const std::string named = *c.entry == '\0' ? rootsLink : account.at(c.entry);
    const ProgramRun run = runProgram({"-C", named, "MOVE"});
    EXPECT_EQ(run.status, c.status) << run.all();
    std::string said = c.says;
    for (std::size_t at; (at = said.find("%a")) != std::string::npos;) said.replace(at, 2, account.path());
    if (const std::size_t at = said.find("%r"); at != std::string::npos) said.replace(at, 2, rootsLink);
    EXPECT_NE(run.all().find(said), std::string::npos) << said << "\nin\n" << run.all();
    EXPECT_TRUE(statesIn(roots.path()) == rootsBefore) << "root's game changed";
    EXPECT_TRUE(statesIn(account.at("theirs")) == theirsBefore) << "the other account's game changed";
    if (c.status == 0) {
        EXPECT_NE(run.output.find("Moved 2 wanderers"), std::string::npos) << run.all();
    } else {
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(linesOf(run.errors).size(), 1u) << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Root, RootWays, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the menu ----------------------------------------------------------------

// Root's menu in the account's directory, with a report linked to a root
// file, a set-user-ID planet file of the account's, settings of another slot
// count and a FIFO under the rebuild's old temporary name: G says why the
// report was not written, C rebuilds the settings and writes the default,
// A plants; nothing outside changes, and the switch is said on the
// terminal's own screen, not on the menu's.
class RootScene : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << kSkip;
        scene = std::make_unique<Scene>();
    }
    std::unique_ptr<Scene> scene;
};

TEST_F(RootScene, TheMenuWorksAsTheAccount) {
    Scene& s = *scene;
    s.link("KESTRUM.RPT", s.outside.at("passwd"));
    ASSERT_EQ(::chmod(s.dir.at("TWPLAN.DAT").c_str(), 06666), 0);
    s.file("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(5)), 0644);
    s.fifo("ZORVELIX.TMP");
    const std::map<std::string, EntryState> outsideBefore = statesIn(s.outside.path());
    const std::map<std::string, EntryState> before = statesIn(s.dir.path());

    TmuxSession session(shellQuote(programPath()) + " -C " + shellQuote(s.dir.path()) +
                            "; echo \"exit status $?\"; sleep 60",
                        "/");
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    EXPECT_EQ(session.screenText().find("working as"), std::string::npos) << "the menu's screen shows the switch";
    session.sendKeys("G");
    ASSERT_TRUE(session.waitFor("Permission denied")) << session.screenText();
    session.sendKeys("Space");
    ASSERT_TRUE(session.waitForGone("Permission denied")) << session.screenText();
    session.sendKeys("C");
    ASSERT_TRUE(session.waitFor("Select:")) << session.screenText();
    session.sendKeys("C");
    session.sendText("321");
    session.sendKeys("Enter");
    ASSERT_TRUE(session.waitFor("321 ")) << session.screenText();
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("Planet slots changed from 5 to 8")) << session.screenText();
    session.sendKeys("A");
    ASSERT_TRUE(session.waitFor("Wanderer Created.")) << session.screenText();
    session.sendKeys("Space");
    ASSERT_TRUE(session.waitForGone("Wanderer Created.")) << session.screenText();
    session.sendKeys("Escape");
    ASSERT_TRUE(session.waitFor("exit status 0")) << session.screenText();
    EXPECT_NE(session.screenText().find("orbitrant: working as nobody, the owner of"), std::string::npos)
        << session.screenText();

    s.expectOutsideUnchanged(outsideBefore);
    s.expectNoFileGainedBits(before);
    EXPECT_EQ(regenAt(s.dir.readFile("ZORVELIX.DAT"), 0).oreAmount, 321);
    EXPECT_EQ(wholeRecords(s.dir.readFile("TWPLAN.DAT")), kSlots);
    EXPECT_EQ(existingWanderers(s.dir.readFile("TWPLAN.DAT")).size(), 3u) << "A planted no wanderer";
    for (const char* name : {"KESTRUM.RPT", "ZORVELIX.TMP"}) {
        EXPECT_TRUE(statesIn(s.dir.path()).at(name) == before.at(name)) << name << " was changed";
    }
}

// ---- the start's repair --------------------------------------------------------

// A run of the account's, killed with a record cut in two, leaves a journal;
// root's next start, as the account, trusts that journal (the account's own)
// and completes the record.
TEST_F(RootScene, TheStartRepairsWhatAKilledRunOfTheAccountLeft) {
    Scene& s = *scene;
    constexpr std::size_t kSlot = 47;
    constexpr std::size_t kCut = 8192 - kSlot * kPlanetFileRecordSize;
    std::vector<PlanetRecord> list(60);
    list[2] = makeWanderer("Mover", 3);
    list[kSlot] = makeGamePlanet("Kept", 10);
    s.dir.writeFile("TWPLAN.DAT", planetFileBytes(list));
    s.dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(60)));
    s.own("TWPLAN.DAT");
    s.own("ZORVELIX.DAT");
    // A change on both sides of the cut.
    PlanetRecord changed = list[kSlot];
    changed.setName("Renamed", false);
    changed.fighters = 999;
    const auto offset = static_cast<std::int64_t>(kSlot * kPlanetFileRecordSize);
    JournalEntry entry{JournalTarget::planetFile, offset, Bytes(kPlanetRecordSize), Bytes(kPlanetRecordSize)};
    list[kSlot].encode(entry.before.data());
    changed.encode(entry.after.data());

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        if (!becomeTheAccount() || ::chdir(s.dir.path().c_str()) != 0) ::_exit(126);
        const int planetFd = ::open("TWPLAN.DAT", O_RDWR);
        PosixFileAccess access;
        RecordJournal journal(access);
        journal.add(entry.target, entry.offset, entry.before.data(), entry.after.data(), entry.after.size());
        if (!journal.commit(JournalFiles{planetFd, "TWPLAN.DAT", kNoFile, ""})) ::_exit(125);
        if (::pwrite(planetFd, entry.after.data(), kCut, entry.offset) != static_cast<ssize_t>(kCut)) ::_exit(124);
        ::raise(SIGKILL);
        ::_exit(123);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(writer, &raw, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(raw)) << "the writer ended with " << raw;
    ASSERT_EQ(journalsIn(s.dir.path()).size(), 1u);
    const std::map<std::string, EntryState> outsideBefore = statesIn(s.outside.path());

    const ProgramRun run = runProgram({"-C", s.dir.path(), "MOVE"});
    ASSERT_EQ(run.status, 0) << run.all();
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_FALSE(lines.empty()) << run.all();
    EXPECT_EQ(withoutTimeStamp(lines[0]), workingLine(s.dir.path()));
    EXPECT_EQ(withoutTimeStamp(repairLine(run.output)),
              "Repaired 1 record that an interrupted run left half written (1 completed, 0 put back).")
        << run.all();
    const Bytes after = s.dir.readFile("TWPLAN.DAT");
    EXPECT_TRUE(std::equal(entry.after.begin(), entry.after.end(), after.begin() + offset));
    EXPECT_TRUE(journalsIn(s.dir.path()).empty());
    s.expectOutsideUnchanged(outsideBefore);
}

}  // namespace
