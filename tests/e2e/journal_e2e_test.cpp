// The record journal with real processes: a writer killed at a step of its
// work (a SIGKILL that it sends itself, as a kill there would), the game's
// account as the next run, another run beside each run, and a disk that
// comes back under another device number.
//
// Suites: JournalEndToEnd (what a start makes of what a killed run or
// another account left) and JournalStressEndToEnd (runs started together;
// ORBITRANT_STRESS_RUNS raises its count, see scripts/stress).

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "platform/posix/file_access.h"
#include "store/journal_format.h"
#include "store/record_journal.h"
#include "tools/sample_game.h"

using namespace orbitrant;

namespace {

using namespace live_game;

// The account that plays the game's own: nobody when the tests run as root
// (so that root can plant what another account would), else the running
// account.
struct GameAccount {
    uid_t uid;
    gid_t gid;
    bool other;  // not the tests' own account
};

GameAccount gameAccount() {
    if (::geteuid() == 0) return {65534, 65534, true};
    return {::geteuid(), ::getegid(), false};
}

// In a child: becomes the game's account for good.
void becomeGameAccount() {
    const GameAccount account = gameAccount();
    if (!account.other) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) ::_exit(126);
}

// The directory and everything in it given to the game's account.
void giveToTheGame(const GameDirectory& dir) {
    const GameAccount account = gameAccount();
    if (!account.other) return;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), account.uid, account.gid), 0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ASSERT_EQ(::lchown(entry.path().c_str(), account.uid, account.gid), 0) << entry.path();
    }
}

struct MoveRun {
    int status = -1;
    std::string output;  // the standard output and the error output
};

// `orbitrant MOVE` in `directory` as the game's account, to its end.
MoveRun moveAsTheGame(const std::string& directory) {
    const std::string log = directory + ".log";
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        becomeGameAccount();
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        ::execl(programPath().c_str(), "orbitrant", "MOVE", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    MoveRun run;
    int raw = 0;
    if (child > 0 && ::waitpid(child, &raw, 0) == child) run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    const Bytes bytes = readAll(log);
    run.output.assign(bytes.begin(), bytes.end());
    std::remove(log.c_str());
    return run;
}

// A game planet whose record crosses the page boundary at 8192 after its
// 108th byte.
constexpr std::size_t kSlot = 47;
constexpr std::size_t kCut = 8192 - kSlot * kPlanetFileRecordSize;
constexpr std::int64_t kOffset = static_cast<std::int64_t>(kSlot * kPlanetFileRecordSize);

// Where a killed writer stops.
enum class KilledAt {
    halfTheRecord,      // the journal synced, the record written up to the page's end
    journalsRemoval,    // every write made and synced, the journal marked done
};

// Kills the process when it removes a journal: after its mark.
class KilledAtTheJournalsRemoval final : public ForwardingFileAccess {
public:
    using ForwardingFileAccess::ForwardingFileAccess;
    FileResult<> remove(const std::string& name) override {
        if (isJournalName(name)) ::raise(SIGKILL);
        return next().remove(name);
    }
};

// A process that journals the record's change as Orbitrant does, as the game's
// account (or as the tests' own, `asTheTests`), and is killed at `step`.
void killedWriter(const std::string& directory, const JournalEntry& entry, KilledAt step, bool asTheTests = false) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!asTheTests) becomeGameAccount();
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        const int planets = ::open("TWPLAN.DAT", O_RDWR);
        PosixFileAccess system;
        KilledAtTheJournalsRemoval access(system);
        const JournalFiles files{planets, "TWPLAN.DAT", kNoFile, ""};
        RecordJournal journal(access);
        journal.add(entry.target, entry.offset, entry.before.data(), entry.after.data(), entry.after.size());
        if (!journal.commit(files)) ::_exit(125);
        const std::size_t written = step == KilledAt::halfTheRecord ? kCut : entry.after.size();
        if (::pwrite(planets, entry.after.data(), written, entry.offset) != static_cast<ssize_t>(written)) ::_exit(124);
        if (step == KilledAt::journalsRemoval) journal.finish(false, files);
        ::raise(SIGKILL);
        ::_exit(123);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended with " << status;
}

// The game: 60 slots, game planets only but for a wanderer in slot 2, and
// the change a killed run meant for the planet of kSlot.
struct Game {
    Bytes planets;
    JournalEntry entry;
};

Game makeGame(const GameDirectory& dir) {
    std::vector<PlanetRecord> planets(60);
    planets[kSlot] = makeGamePlanet("Kept", 10);
    planets[2] = makeWanderer("Mover", 3);
    Game game;
    game.planets = planetFileBytes(planets);
    dir.writeFile("TWPLAN.DAT", game.planets);
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(60)));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    PlanetRecord changed = planets[kSlot];
    changed.setName("Renamed", false);
    changed.ore = 123456;
    changed.fighters = 999;
    game.entry = JournalEntry{JournalTarget::planetFile, kOffset, Bytes(kPlanetRecordSize), Bytes(kPlanetRecordSize)};
    planets[kSlot].encode(game.entry.before.data());
    changed.encode(game.entry.after.data());
    return game;
}

Bytes recordIn(const Bytes& planets) {
    return Bytes(planets.begin() + kOffset, planets.begin() + kOffset + static_cast<long>(kPlanetRecordSize));
}

Bytes cutRecord(const JournalEntry& entry) {
    Bytes cut = entry.before;
    std::copy(entry.after.begin(), entry.after.begin() + static_cast<long>(kCut), cut.begin());
    return cut;
}

// ---- what a start makes of a journal left behind ---------------------------

enum class Record { completed, leftCut, leftAsTheGameHasIt };

struct LeftBehindCase {
    const char* name;
    std::optional<KilledAt> killedAt;  // none: nothing but what `then` plants
    // What happens to the journal (named, when there is one) before the next
    // start, in the game's directory; a reason when the case cannot be made
    // here.
    std::function<std::string(const GameDirectory& dir, const std::string& journal, const Game& game)> then;
    const char* said;  // the start's notice, after the name it gives; "" none
    Record record;
};

void PrintTo(const LeftBehindCase& c, std::ostream* out) { *out << c.name; }

// The journal-like name that planted entries take.
const std::string kPlanted = "ORBITRANT.0123456789ABCDEF.JNL";

std::string nothing(const GameDirectory&, const std::string&, const Game&) { return ""; }

// Where a link planted under a journal's name leads: a journal outside the
// game's directory.
std::string linkTarget(const GameDirectory& dir) { return dir.path() + "-journal"; }

const LeftBehindCase kLeftBehindCases[] = {
    {"CutRecordIsCompleted", KilledAt::halfTheRecord, nothing, "", Record::completed},
    {"MarkedDoneJournalUndoesNoChangeOfTheGame", KilledAt::journalsRemoval,
     [](const GameDirectory& dir, const std::string&, const Game& game) {
         // The game sets the record's last changed bytes back as they were:
         // it now looks cut in two, new then old.
         writeAt(dir.at("TWPLAN.DAT"), kOffset + static_cast<off_t>(kCut), game.entry.before.data() + kCut,
                 kPlanetRecordSize - kCut);
         return std::string();
     },
     "", Record::leftAsTheGameHasIt},
    {"DamagedJournalIsSaidAndLeft", KilledAt::halfTheRecord,
     [](const GameDirectory& dir, const std::string& journal, const Game&) {
         Bytes bytes = dir.readFile(journal);
         bytes.at(journal_format::kFileHeaderSize + journal_format::kBlockHeaderSize + 40) ^= 0x10;
         writeAt(dir.at(journal), 0, bytes.data(), bytes.size());
         return std::string();
     },
     ": damaged; not used as a record journal, left where it is (see the README).", Record::leftCut},
    {"AnotherAccountsJournalIsSaidAndLeft", KilledAt::halfTheRecord,
     [](const GameDirectory& dir, const std::string& journal, const Game&) {
         if (!gameAccount().other) return std::string("only root can give a journal to another account");
         EXPECT_EQ(::chown(dir.at(journal).c_str(), 0, 0), 0);
         return std::string();
     },
     ": made by another account; not used as a record journal, left where it is (see the README).",
     Record::leftCut},
    {"UnreadableJournalIsSaidAndLeft", KilledAt::halfTheRecord,
     [](const GameDirectory& dir, const std::string& journal, const Game&) {
         EXPECT_EQ(::chmod(dir.at(journal).c_str(), 0), 0);
         return std::string();
     },
     ": Permission denied; not used as a record journal, left where it is (see the README).", Record::leftCut},
    {"JournalWritableByOthersIsSaidAndLeft", KilledAt::halfTheRecord,
     [](const GameDirectory& dir, const std::string& journal, const Game&) {
         EXPECT_EQ(::chmod(dir.at(journal).c_str(), 0622), 0);
         return std::string();
     },
     ": writable by other accounts; not used as a record journal, left where it is (see the README).",
     Record::leftCut},
    {"LinkToAJournalElsewhereIsNotFollowed", std::nullopt,
     [](const GameDirectory& dir, const std::string&, const Game& game) {
         // A journal of the record's change made in another directory, and
         // the record cut in two here: the link leads to what would complete it.
         GameDirectory elsewhere;
         elsewhere.writeFile("TWPLAN.DAT", game.planets);
         killedWriter(elsewhere.path(), game.entry, KilledAt::halfTheRecord, true);
         const std::vector<std::string> made = journalsIn(elsewhere.path());
         EXPECT_EQ(made.size(), 1u);
         std::filesystem::copy_file(elsewhere.at(made.at(0)), linkTarget(dir));
         writeAt(dir.at("TWPLAN.DAT"), kOffset, game.entry.after.data(), kCut);
         EXPECT_EQ(::symlink(linkTarget(dir).c_str(), dir.at(kPlanted).c_str()), 0);
         return std::string();
     },
     ": a symbolic link; not used as a record journal, left where it is (see the README).", Record::leftCut},
    {"DanglingLinkIsLeft", std::nullopt,
     [](const GameDirectory& dir, const std::string&, const Game&) {
         EXPECT_EQ(::symlink("nowhere/at/all", dir.at(kPlanted).c_str()), 0);
         return std::string();
     },
     ": a symbolic link; not used as a record journal, left where it is (see the README).", Record::leftAsTheGameHasIt},
    {"FifoIsLeftUnopened", std::nullopt,
     [](const GameDirectory& dir, const std::string&, const Game&) {
         EXPECT_EQ(::mkfifo(dir.at(kPlanted).c_str(), 0600), 0);
         return std::string();
     },
     ": not a regular file; not used as a record journal, left where it is (see the README).",
     Record::leftAsTheGameHasIt},
    {"DirectoryIsLeft", std::nullopt,
     [](const GameDirectory& dir, const std::string&, const Game&) {
         EXPECT_EQ(::mkdir(dir.at(kPlanted).c_str(), 0700), 0);
         return std::string();
     },
     ": not a regular file; not used as a record journal, left where it is (see the README).",
     Record::leftAsTheGameHasIt},
};

class JournalLeftBehind : public ::testing::TestWithParam<LeftBehindCase> {};

// The next start, a nightly move run by the game's account: it completes a
// record that a killed run left cut in two; it leaves a journal marked done,
// and whatever may not be used (said, with the reason, and left where it
// is), and the move goes on.
TEST_P(JournalLeftBehind, TheNextStartRepairsOnlyWithAJournalItMayTrust) {
    const LeftBehindCase& c = GetParam();
    GameDirectory dir;
    const Game game = makeGame(dir);
    giveToTheGame(dir);
    std::string journal = kPlanted;
    if (c.killedAt) {
        killedWriter(dir.path(), game.entry, *c.killedAt);
        const std::vector<std::string> left = journalsIn(dir.path());
        ASSERT_EQ(left.size(), 1u) << "the killed writer left no journal";
        journal = left[0];
    }
    const std::string cannot = c.then(dir, journal, game);
    if (!cannot.empty()) GTEST_SKIP() << cannot << "; not tried";
    const Bytes beforeTheStart = readAll(dir.at("TWPLAN.DAT"));
    struct stat planted {};
    const bool wasThere = ::lstat(dir.at(journal).c_str(), &planted) == 0;

    const MoveRun run = moveAsTheGame(dir.path());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Moved 1 wanderer"), std::string::npos) << run.output;
    const std::string repaired = "Repaired 1 record that an interrupted run left half written (1 completed, 0 put back).";
    EXPECT_EQ(run.output.find(repaired) != std::string::npos, c.record == Record::completed) << run.output;
    if (*c.said != '\0') {
        EXPECT_NE(run.output.find(journal + c.said), std::string::npos) << run.output;
    } else {
        EXPECT_EQ(run.output.find("record journal"), std::string::npos) << run.output;
    }

    const Bytes record = recordIn(readAll(dir.at("TWPLAN.DAT")));
    switch (c.record) {
    case Record::completed: EXPECT_EQ(record, game.entry.after) << "the record cut in two was not completed"; break;
    case Record::leftCut: EXPECT_EQ(record, cutRecord(game.entry)) << "a journal not to be used was used"; break;
    case Record::leftAsTheGameHasIt:
        EXPECT_EQ(record, recordIn(beforeTheStart)) << "the game's record was changed";
        break;
    }
    // What was said is left exactly where it was; any other journal went.
    struct stat after {};
    const bool isThere = ::lstat(dir.at(journal).c_str(), &after) == 0;
    if (*c.said != '\0') {
        ASSERT_TRUE(wasThere && isThere) << journal << " was removed";
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(after.st_uid, planted.st_uid);
    } else {
        EXPECT_FALSE(isThere) << journal << " was left";
    }
    std::filesystem::remove(linkTarget(dir));
}

INSTANTIATE_TEST_SUITE_P(Journal, JournalLeftBehind, ::testing::ValuesIn(kLeftBehindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a disk that comes back under another device number ---------------------

// An ext4 image attached to two loop devices; mounted through one, then
// through the other, as a reboot that numbers the disks anew mounts it.
class RenumberedDisk : public ::testing::Test {
protected:
    void TearDown() override {
        if (mounted_ && ::umount2(mount_.c_str(), 0) != 0) ::umount2(mount_.c_str(), MNT_DETACH);
        for (const std::string& device : devices_) runCommand("losetup -d " + shellQuote(device) + " 2>/dev/null");
    }
    // Empty when the disk is ready, else why not.
    std::string attach() {
        if (::geteuid() != 0) return "only root can attach and mount a disk image";
        const std::string image = dir.at("disk.img");
        int status = 0;
        runCommand("truncate -s 16M " + shellQuote(image) + " && mkfs.ext4 -q " + shellQuote(image) + " 2>&1", &status);
        if (status != 0) return "mkfs.ext4 did not make a disk image";
        for (int i = 0; i < 2; ++i) {
            std::string device = runCommand("losetup -f --show " + shellQuote(image) + " 2>/dev/null", &status);
            while (!device.empty() && device.back() == '\n') device.pop_back();
            if (status != 0 || device.empty()) return "no loop device is free";
            devices_.push_back(device);
        }
        mount_ = dir.at("game");
        ::mkdir(mount_.c_str(), 0755);
        return "";
    }
    bool mountThrough(int device) {
        if (mounted_) ::umount2(mount_.c_str(), 0);
        mounted_ = ::mount(devices_.at(static_cast<std::size_t>(device)).c_str(), mount_.c_str(), "ext4", 0, nullptr) == 0;
        return mounted_;
    }

    GameDirectory dir;
    std::string mount_;
    std::vector<std::string> devices_;
    bool mounted_ = false;
};

TEST_F(RenumberedDisk, AKilledRunsJournalIsAppliedWhenTheDiskComesBackUnderAnotherNumber) {
    const std::string cannot = attach();
    if (!cannot.empty()) GTEST_SKIP() << cannot << "; the renumbered disk is not tried";
    ASSERT_TRUE(mountThrough(0)) << std::strerror(errno);
    GameDirectory& game = dir;
    const std::string inside = "game/";
    std::vector<PlanetRecord> planets(60);
    planets[kSlot] = makeGamePlanet("Kept", 10);
    planets[2] = makeWanderer("Mover", 3);
    game.writeFile(inside + "TWPLAN.DAT", planetFileBytes(planets));
    game.writeFile(inside + "ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(60)));
    game.writeFile(inside + "TWCFIG.DAT", configFileBytes(100));
    PlanetRecord changed = planets[kSlot];
    changed.ore = 777777;
    changed.sector = 55;
    JournalEntry entry{JournalTarget::planetFile, kOffset, Bytes(kPlanetRecordSize), Bytes(kPlanetRecordSize)};
    planets[kSlot].encode(entry.before.data());
    changed.encode(entry.after.data());
    killedWriter(mount_, entry, KilledAt::halfTheRecord, true);
    ASSERT_EQ(journalsIn(mount_).size(), 1u);
    struct stat first {};
    ASSERT_EQ(::stat((mount_ + "/TWPLAN.DAT").c_str(), &first), 0);

    ASSERT_TRUE(mountThrough(1)) << std::strerror(errno);
    struct stat second {};
    ASSERT_EQ(::stat((mount_ + "/TWPLAN.DAT").c_str(), &second), 0);
    ASSERT_NE(first.st_dev, second.st_dev) << "the disk came back under the same number";
    ASSERT_EQ(first.st_ino, second.st_ino);

    UnattendedRun next(mount_);
    ASSERT_EQ(next.wait(), 0) << next.errors();
    EXPECT_EQ(withoutTimeStamp(repairLine(next.output())),
              "Repaired 1 record that an interrupted run left half written (1 completed, 0 put back).")
        << next.output();
    EXPECT_EQ(recordIn(readAll(mount_ + "/TWPLAN.DAT")), entry.after);
    EXPECT_TRUE(journalsIn(mount_).empty());
}

// ---- runs started together ---------------------------------------------------

class JournalStressEndToEnd : public ::testing::Test {
protected:
    GameDirectory dir;
};

// Another run's look for journals left behind, as fast as it can look and
// slowed down when it finds one: every entry under a journal's name it opens
// and locks, as a run that takes it for a leftover would, and holds for half
// a millisecond.
class SlowScanner {
public:
    explicit SlowScanner(std::string directory) : directory_(std::move(directory)), thread_([this] { scan(); }) {}
    ~SlowScanner() {
        stop_ = true;
        thread_.join();
    }
    SlowScanner(const SlowScanner&) = delete;
    SlowScanner& operator=(const SlowScanner&) = delete;
    // Journals that it found unlocked under their names.
    int unlocked() const { return unlocked_; }

private:
    void scan() {
        const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0) return;
        while (!stop_) {
            // As fast as a directory can be read, so that a gap between a
            // journal's name and its lock, however short, is found.
            ::lseek(directory, 0, SEEK_SET);
            DIR* entries = ::fdopendir(::dup(directory));
            if (entries == nullptr) break;
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(entries)) {
                if (isJournalName(entry->d_name)) names.emplace_back(entry->d_name);
            }
            ::closedir(entries);
            for (const std::string& name : names) {
                const int fd = ::openat(directory, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue;
                struct flock request {};
                request.l_type = F_WRLCK;
                request.l_whence = SEEK_SET;
                struct stat status {};
                if (::fcntl(fd, F_OFD_SETLK, &request) == 0 && ::fstat(fd, &status) == 0) {
                    // A journal that no run holds may only be one that its run
                    // has removed already.
                    if (status.st_nlink > 0) ++unlocked_;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
                ::close(fd);
            }
        }
        ::close(directory);
    }

    std::string directory_;
    std::atomic<bool> stop_{false};
    std::atomic<int> unlocked_{0};
    std::thread thread_;
};

// Rounds of two moves started together, beside the scanner: no move fails
// because another run looked at its journal, and no journal is ever found
// unlocked under its name while its run lives.
TEST_F(JournalStressEndToEnd, RunsStartedTogetherNeverFailOverAJournal) {
    SampleGameOptions options;
    options.records = 3000;
    options.sectors = 1000;
    options.gamePlanets = 0;
    options.wanderers = 2999;
    ASSERT_EQ(makeSampleGame(dir.path(), options), "");
    const int rounds = stressRuns(12);
    SlowScanner scanner(dir.path());
    for (int round = 0; round < rounds; ++round) {
        UnattendedRun first(dir.path());
        UnattendedRun second(dir.path());
        const int firstStatus = first.wait();
        const int secondStatus = second.wait();
        ASSERT_EQ(firstStatus, 0) << "round " << round << ": " << first.errors();
        ASSERT_EQ(secondStatus, 0) << "round " << round << ": " << second.errors();
    }
    EXPECT_TRUE(journalsIn(dir.path()).empty());
    EXPECT_EQ(scanner.unlocked(), 0) << "another run could take a live run's journal for one left behind";
}

}  // namespace
