// Records that a kill leaves half written, files that fill up, a planet file
// replaced without a lock, and a settings file kept elsewhere behind a link:
// the real program in real processes, on both ways of copying records into
// the files (process_vm_writev, and the pipe that a system refusing it gets;
// ORBITRANT_RECORD_COPY=pipe chooses the latter).
//
// Suites: CrashConsistencyEndToEnd (deterministic cases) and
// CrashConsistencyStressEndToEnd (kills and renames at random moments;
// ORBITRANT_STRESS_RUNS raises their counts, see scripts/stress).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/file_access.h"
#include "store/record_journal.h"
#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "e2e/operations_support.h"
#include "tools/sample_game.h"

using namespace orbitrant;

namespace {

using namespace live_game;
using operations_e2e::describe;
using operations_e2e::waitUntil;

enum class CopyPath { processMemory, pipe };

// The copy path as the cases' names and GoogleTest's output give it.
const char* nameOf(CopyPath path) { return path == CopyPath::pipe ? "ThroughAPipe" : "ProcessMemory"; }
std::string copyPathName(const ::testing::TestParamInfo<CopyPath>& info) { return nameOf(info.param); }
void PrintTo(CopyPath path, std::ostream* out) { *out << nameOf(path); }

// The copy path of the runs started while one of these lives (the runs
// inherit the environment).
class CopyPathInForce {
public:
    explicit CopyPathInForce(CopyPath path) {
        if (path == CopyPath::pipe) ::setenv("ORBITRANT_RECORD_COPY", "pipe", 1);
    }
    ~CopyPathInForce() { ::unsetenv("ORBITRANT_RECORD_COPY"); }
    CopyPathInForce(const CopyPathInForce&) = delete;
    CopyPathInForce& operator=(const CopyPathInForce&) = delete;
};

// The shell's prefix that puts the copy path in force for a program in tmux.
std::string commandFor(CopyPath path) {
    return (path == CopyPath::pipe ? "env ORBITRANT_RECORD_COPY=pipe " : "") + shellQuote(programPath());
}

std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// Whether someone holds a write lock on any part of `path` (the move's pass
// does, on the whole file); the probe takes no lock of its own.
bool writeLocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock request {};
    request.l_type = F_RDLCK;
    request.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// ---- a journal left by a writer killed in the middle ----------------------

class CrashConsistencyEndToEnd : public ::testing::TestWithParam<CopyPath> {
protected:
    GameDirectory dir;
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
};

// The first slots from `from` whose planet record (140 bytes) crosses a page
// boundary of the file.
std::vector<std::size_t> slotsAcrossPages(std::size_t from, std::size_t count) {
    std::vector<std::size_t> slots;
    for (std::size_t slot = from; slots.size() < count; ++slot) {
        if (crossesAPage(slot * kPlanetFileRecordSize, kPlanetRecordSize)) slots.push_back(slot);
    }
    return slots;
}

// A process that journals its writes as Orbitrant does, writes some of them
// in part, and is killed there; what it leaves is what a run killed between
// two pages of a record leaves. `write` makes the writes after the journal.
void killedWriter(const std::string& directory, const std::vector<JournalEntry>& entries,
                  const std::function<void(int planetFd, int regenFd)>& write) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        const int planets = ::open("TWPLAN.DAT", O_RDWR);
        const int regens = ::open("ZORVELIX.DAT", O_RDWR);
        PosixFileAccess access;
        RecordJournal journal(access);
        for (const JournalEntry& entry : entries) {
            journal.add(entry.target, entry.offset, entry.before.data(), entry.after.data(), entry.after.size());
        }
        if (!journal.commit(JournalFiles{planets, "TWPLAN.DAT", regens, "ZORVELIX.DAT"})) ::_exit(125);
        write(planets, regens);
        ::raise(SIGKILL);
        ::_exit(124);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended with " << status;
}

void writeBytes(int fd, const Bytes& bytes, std::size_t from, std::size_t to, off_t offset) {
    ASSERT_EQ(::pwrite(fd, bytes.data() + from, to - from, offset + static_cast<off_t>(from)),
              static_cast<ssize_t>(to - from));
}

// Records the killed run left cut in two are completed by the next start,
// which says so; records wholly old, wholly new or changed by the game since
// are left as they are; a journal cut short itself changes nothing.
TEST_P(CrashConsistencyEndToEnd, NextStartCompletesWhatAKilledRunLeftCutInTwoAndNothingElse) {
    const CopyPathInForce copy(GetParam());
    constexpr std::size_t kRecords = 300;
    std::vector<PlanetRecord> planets(kRecords);
    // Torn, not begun, done, changed by the game since; the fifth for a
    // journal cut short.
    std::vector<std::size_t> slots = slotsAcrossPages(1, 5);
    const std::size_t cutJournalSlot = slots.back();
    slots.pop_back();
    for (std::size_t slot : slots) planets[slot] = makeGamePlanet("Planet" + std::to_string(slot), 10);
    planets[2] = makeWanderer("Mover", 3);
    std::vector<RegenRecord> regens(kRecords);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));

    // What the killed run meant: each game planet renamed and restocked, and
    // a settings record that crosses a page (30 * 136 = 4080) changed.
    std::vector<JournalEntry> entries;
    for (std::size_t slot : slots) {
        PlanetRecord changed = planets[slot];
        changed.setName("Renamed" + std::to_string(slot), false);
        changed.ore = 123456;
        changed.fighters = 999;
        JournalEntry entry{JournalTarget::planetFile, static_cast<off_t>(slot * kPlanetFileRecordSize), {}, {}};
        entry.before.resize(kPlanetRecordSize);
        entry.after.resize(kPlanetRecordSize);
        planets[slot].encode(entry.before.data());
        changed.encode(entry.after.data());
        entries.push_back(entry);
    }
    constexpr std::size_t kRegenSlot = 136;
    RegenRecord changedRegen = regens[kRegenSlot];
    changedRegen.oreAmount = -5;
    changedRegen.creditAmount = 77777;
    JournalEntry regenEntry{JournalTarget::regenFile, static_cast<off_t>(kRegenSlot * kRegenRecordSize), {}, {}};
    regenEntry.before.resize(kRegenRecordSize);
    regenEntry.after.resize(kRegenRecordSize);
    regens[kRegenSlot].encode(regenEntry.before.data());
    changedRegen.encode(regenEntry.after.data());
    ASSERT_TRUE(crossesAPage(regenEntry.offset, kRegenRecordSize));
    entries.push_back(regenEntry);

    // Cut where the page ends: the first bytes new, the rest old.
    const auto cutAt = [](const JournalEntry& entry) {
        return pageSize() - static_cast<std::size_t>(entry.offset) % pageSize();
    };
    killedWriter(dir.path(), entries, [&](int planetFd, int regenFd) {
        writeBytes(planetFd, entries[0].after, 0, cutAt(entries[0]), entries[0].offset);
        writeBytes(planetFd, entries[2].after, 0, kPlanetRecordSize, entries[2].offset);
        writeBytes(planetFd, entries[3].after, 0, cutAt(entries[3]), entries[3].offset);
        writeBytes(regenFd, entries[4].after, 0, cutAt(entries[4]), entries[4].offset);
    });
    ASSERT_EQ(journalsIn(dir.path()).size(), 1u) << "the killed writer left no journal";
    // The game changes the fourth record since: one byte of its old part.
    const std::uint8_t gamesByte = 0x5A;
    writeAt(path("TWPLAN.DAT"), entries[3].offset + static_cast<off_t>(kPlanetRecordSize - 2), &gamesByte, 1);
    const Bytes gamesRecord = readAll(path("TWPLAN.DAT"));

    // A second journal whose block a kill cut short, of a record that its
    // writer had not begun (it cannot have: the journal comes first). Here
    // the record is cut all the same: a journal that fails its checksum is
    // never taken for one, and the record is left as it is.
    JournalEntry cutJournal = entries[1];
    cutJournal.offset = static_cast<off_t>(cutJournalSlot * kPlanetFileRecordSize);
    {
        const std::vector<std::string> first = journalsIn(dir.path());
        killedWriter(dir.path(), {cutJournal}, [&](int planetFd, int) {
            writeBytes(planetFd, cutJournal.after, 0, 30, cutJournal.offset);
        });
        std::string second;
        for (const std::string& name : journalsIn(dir.path())) {
            if (name != first[0]) second = name;
        }
        ASSERT_FALSE(second.empty());
        truncateTo(path(second), static_cast<off_t>(std::filesystem::file_size(path(second)) - 10));
    }
    const Bytes beforeNextStart = readAll(path("TWPLAN.DAT"));

    UnattendedRun next(dir.path());
    ASSERT_EQ(next.wait(), 0) << next.errors();
    EXPECT_EQ(withoutTimeStamp(repairLine(next.output())),
              "Repaired 2 records that an interrupted run left half written (2 completed, 0 put back).")
        << next.output();
    EXPECT_TRUE(hasTimeStamp(repairLine(next.output()))) << next.output();
    EXPECT_TRUE(journalsIn(dir.path()).empty()) << "a journal was left after the repair";

    const Bytes after = readAll(path("TWPLAN.DAT"));
    const auto recordAt = [&](const Bytes& file, const JournalEntry& entry) {
        return Bytes(file.begin() + entry.offset, file.begin() + entry.offset + static_cast<off_t>(kPlanetRecordSize));
    };
    EXPECT_EQ(recordAt(after, entries[0]), entries[0].after) << "the record cut in two was not completed";
    EXPECT_EQ(recordAt(after, entries[1]), entries[1].before) << "a record not yet written was changed";
    EXPECT_EQ(recordAt(after, entries[2]), entries[2].after) << "a record written whole was changed";
    EXPECT_EQ(recordAt(after, entries[3]), recordAt(gamesRecord, entries[3])) << "the game's change was undone";
    EXPECT_EQ(regenAt(readAll(path("ZORVELIX.DAT")), kRegenSlot), changedRegen);
    EXPECT_EQ(recordAt(after, cutJournal), recordAt(beforeNextStart, cutJournal))
        << "a journal cut short was followed";
    EXPECT_EQ(planetAt(after, 2).ore, planets[2].ore + 100) << "the move itself did not run";

    // Nothing is left to confuse a later run.
    UnattendedRun later(dir.path());
    ASSERT_EQ(later.wait(), 0) << later.errors();
    EXPECT_EQ(repairLine(later.output()), "") << later.output();
}

// The menu is a start too: before it counts, a record that a killed run left
// cut in two is completed, and the menu says so under the count.
TEST_P(CrashConsistencyEndToEnd, MenuStartCompletesWhatAKilledRunLeftAndSaysSo) {
    constexpr std::size_t kRecords = 60;
    std::vector<PlanetRecord> planets(kRecords);
    const std::size_t slot = slotsAcrossPages(1, 1).front();
    planets[slot] = makeWanderer("Torn", 3);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(kRecords)));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));

    PlanetRecord changed = planets[slot];
    changed.ore = 424242;
    changed.sector = 77;
    JournalEntry entry{JournalTarget::planetFile, static_cast<off_t>(slot * kPlanetFileRecordSize), {}, {}};
    entry.before.resize(kPlanetRecordSize);
    entry.after.resize(kPlanetRecordSize);
    planets[slot].encode(entry.before.data());
    changed.encode(entry.after.data());
    const std::size_t cut = pageSize() - static_cast<std::size_t>(entry.offset) % pageSize();
    killedWriter(dir.path(), {entry}, [&](int planetFd, int) {
        writeBytes(planetFd, entry.after, 0, cut, entry.offset);
    });
    ASSERT_EQ(journalsIn(dir.path()).size(), 1u);

    TmuxSession session(commandFor(GetParam()), dir.path());
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):", 10000)) << session.screenText();
    EXPECT_TRUE(session.waitFor("Repaired 1 record that an interrupted run left half written", 10000))
        << session.screenText();
    EXPECT_TRUE(session.waitFor("Wanderers on file:1", 10000)) << session.screenText();
    const Bytes after = readAll(path("TWPLAN.DAT"));
    EXPECT_EQ(Bytes(after.begin() + entry.offset, after.begin() + entry.offset + static_cast<off_t>(kPlanetRecordSize)),
              entry.after)
        << "the record cut in two was not completed";
    EXPECT_TRUE(journalsIn(dir.path()).empty()) << "a journal was left after the repair";
    session.sendKeys("Escape");
}

INSTANTIATE_TEST_SUITE_P(CrashConsistency, CrashConsistencyEndToEnd,
                         ::testing::Values(CopyPath::processMemory, CopyPath::pipe), copyPathName);

// ---- a full file system ------------------------------------------------------

class FullFileSystemEndToEnd : public ::testing::TestWithParam<CopyPath> {
protected:
    void TearDown() override {
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }
    bool mountWithRoomFor(std::size_t bytes) {
        mount_ = dir.path() + "/disk";
        ::mkdir(mount_.c_str(), 0755);
        // (Root's alone: a tmpfs is writable by every account otherwise,
        // where root refuses to work.)
        mounted_ = ::mount("tmpfs", mount_.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes) + ",mode=0755").c_str()) == 0;
        return mounted_;
    }
    void fill() {
        struct statvfs info {};
        ASSERT_EQ(::statvfs(mount_.c_str(), &info), 0);
        const std::size_t available = static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
        dir.writeFile("disk/FILLER", Bytes(available, 0x46));
        // Whatever is left in part of a page.
        const int fd = ::open((mount_ + "/FILLER2").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::uint8_t byte = 1;
        while (::write(fd, &byte, 1) == 1) {
        }
        ::close(fd);
    }

    GameDirectory dir;
    std::string mount_;
    bool mounted_ = false;
};

// A new wanderer into a sparse TWPLAN.DAT (its free slots are holes) on a full
// file system: the operator is told that there is no space, not that a slot
// is gone, and the files keep their length and their bytes.
TEST_P(FullFileSystemEndToEnd, CreationIntoAHoleSaysThereIsNoSpace) {
    if (::geteuid() != 0 || !mountWithRoomFor(1 << 20)) {
        GTEST_SKIP() << "no tmpfs can be mounted here (the test needs root); the full file system is not tried";
    }
    constexpr std::size_t kRecords = 1000;
    {
        const int fd = ::open((mount_ + "/TWPLAN.DAT").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kRecords * kPlanetFileRecordSize)), 0);
        ::close(fd);
    }
    dir.writeFile("disk/ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(kRecords)));
    dir.writeFile("disk/TWCFIG.DAT", configFileBytes(100));
    fill();
    const Bytes planetsBefore = dir.readFile("disk/TWPLAN.DAT");
    const Bytes regensBefore = dir.readFile("disk/ZORVELIX.DAT");

    TmuxSession session(commandFor(GetParam()), mount_);
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):", 10000)) << session.screenText();
    session.sendKeys("A");
    ASSERT_TRUE(session.waitFor("No space", 10000)) << session.screenText();
    EXPECT_TRUE(session.screenText().find("no longer") == std::string::npos) << session.screenText();
    // Through the pipe every record is journalled first (its copy can be cut
    // at any byte), and the journal is what finds the disk full; else the
    // record's hole in TWPLAN.DAT does.
    const char* failing = GetParam() == CopyPath::pipe ? ".JNL" : "TWPLAN.DAT";
    EXPECT_TRUE(session.screenText().find(failing) != std::string::npos) << session.screenText();
    session.sendKeys("x");
    ASSERT_TRUE(session.waitFor("Select ([ESC] to Exit):")) << session.screenText();
    session.sendKeys("Escape");
    EXPECT_TRUE(session.waitForGone("Select ([ESC] to Exit):", 10000)) << session.screenText();

    EXPECT_EQ(dir.readFile("disk/TWPLAN.DAT"), planetsBefore);
    EXPECT_EQ(dir.readFile("disk/ZORVELIX.DAT"), regensBefore);
}

INSTANTIATE_TEST_SUITE_P(CrashConsistency, FullFileSystemEndToEnd,
                         ::testing::Values(CopyPath::processMemory, CopyPath::pipe), copyPathName);

// ---- a settings file kept elsewhere -----------------------------------------

// ZORVELIX.DAT is a symbolic link to a file in another folder; a rebuild
// replaces that file, keeps the link, and sets the old file aside beside it.
TEST(LinkedRegenFileEndToEnd, RebuildReplacesTheFileTheLinkLeadsTo) {
    GameDirectory dir;
    std::filesystem::create_directory(dir.path() + "/game");
    std::filesystem::create_directory(dir.path() + "/settings");
    std::vector<PlanetRecord> planets(50);
    planets[4] = makeWanderer("Linked", 5);
    planets[44] = makeWanderer("New slot", 6);
    dir.writeFile("game/TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("game/TWCFIG.DAT", configFileBytes(100));
    std::vector<RegenRecord> oldRegens(40);
    oldRegens[0].oreAmount = 4242;
    oldRegens[4].oreAmount = 77;
    dir.writeFile("settings/ZORVELIX.DAT", regenFileBytes(oldRegens));
    ASSERT_EQ(::symlink("../settings/ZORVELIX.DAT", (dir.path() + "/game/ZORVELIX.DAT").c_str()), 0);

    UnattendedRun run(dir.path() + "/game");
    ASSERT_EQ(run.wait(), 0) << run.errors();

    struct stat entry {};
    ASSERT_EQ(::lstat((dir.path() + "/game/ZORVELIX.DAT").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode)) << "the link was replaced by a file";
    const Bytes rebuilt = dir.readFile("settings/ZORVELIX.DAT");
    std::vector<RegenRecord> kept = oldRegens;
    kept.resize(50, oldRegens[0]);
    EXPECT_EQ(rebuilt, regenFileBytes(kept));
    EXPECT_EQ(dir.readFile("settings/ZORVELIX.BAK"), regenFileBytes(oldRegens));
    // The notice names where the backup lies.
    EXPECT_NE(run.output().find("the old file is in ../settings/ZORVELIX.BAK."), std::string::npos) << run.output();
    EXPECT_EQ(temporaryFilesIn(dir.access(), dir.at("settings")), std::vector<std::string>());
    EXPECT_EQ(temporaryFilesIn(dir.access(), dir.at("game")), std::vector<std::string>());
    // Slot 4 keeps its own settings; slot 44, new, takes the defaults.
    const Bytes moved = dir.readFile("game/TWPLAN.DAT");
    EXPECT_EQ(planetAt(moved, 4).ore, planets[4].ore + 77);
    EXPECT_EQ(planetAt(moved, 44).ore, planets[44].ore + 4242);
}

// A ZORVELIX.DAT and a KESTRUM.RPT that are links to files not there yet, in
// a folder that is: the files are made where the links lead, and the links
// stay.
TEST(LinkedRegenFileEndToEnd, LinksToFilesNotThereYetLeadToWhereTheyAreMade) {
    GameDirectory dir;
    std::filesystem::create_directory(dir.path() + "/game");
    std::filesystem::create_directory(dir.path() + "/kept");
    std::vector<PlanetRecord> planets(10);
    planets[3] = makeWanderer("Linked", 5);
    dir.writeFile("game/TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("game/TWCFIG.DAT", configFileBytes(100));
    for (const char* name : {"ZORVELIX.DAT", "KESTRUM.RPT"}) {
        ASSERT_EQ(::symlink((std::string("../kept/") + name).c_str(), (dir.path() + "/game/" + name).c_str()), 0);
    }

    UnattendedRun run(dir.path() + "/game");
    ASSERT_EQ(run.wait(), 0) << run.errors();
    for (const char* name : {"ZORVELIX.DAT", "KESTRUM.RPT"}) {
        struct stat entry {};
        ASSERT_EQ(::lstat((dir.path() + "/game/" + name).c_str(), &entry), 0);
        EXPECT_TRUE(S_ISLNK(entry.st_mode)) << name << ": the link was replaced by a file";
        EXPECT_TRUE(dir.exists(std::string("kept/") + name)) << name;
    }
    EXPECT_EQ(dir.readFile("kept/ZORVELIX.DAT").size(), 10 * kRegenRecordSize);
}

// A ZORVELIX.DAT link that cannot be followed (a loop) is said, and stays.
TEST(LinkedRegenFileEndToEnd, ALinkThatCannotBeFollowedIsSaidAndKept) {
    GameDirectory dir;
    std::vector<PlanetRecord> planets(10);
    planets[3] = makeWanderer("Linked", 5);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    ASSERT_EQ(::symlink("ZORVELIX.DAT", dir.at("ZORVELIX.DAT").c_str()), 0);

    UnattendedRun run(dir.path());
    EXPECT_EQ(run.wait(), 1);
    EXPECT_NE(run.errors().find("orbitrant: ZORVELIX.DAT: Too many levels of symbolic links; no wanderer was moved"),
              std::string::npos)
        << run.errors();
    struct stat entry {};
    ASSERT_EQ(::lstat(dir.at("ZORVELIX.DAT").c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetFileBytes(planets));
}

// ---- kills and renames at random moments --------------------------------------

class CrashConsistencyStressEndToEnd : public ::testing::TestWithParam<CopyPath> {
protected:
    GameDirectory dir;
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    void makeGame(int records) const {
        SampleGameOptions options;
        options.records = records;
        options.sectors = 1000;
        options.gamePlanets = 0;
        options.wanderers = records - 1;
        ASSERT_EQ(makeSampleGame(dir.path(), options), "");
        dir.writeFile("ZORVELIX.DAT",
                      regenFileBytes(std::vector<RegenRecord>(static_cast<std::size_t>(records), everyStockChanges())));
    }
};

// SIGKILL at random moments of the move of 32,766 wanderers (every other one
// aimed at its writes), then the next start (another move): every record is then as the killed run left it or
// wholly moved by it, and moved once more; a record that the kill left cut
// in two is completed first, and the next start says how many.
TEST_P(CrashConsistencyStressEndToEnd, KilledMoveThenNextStartLeavesNoRecordHalfWritten) {
    const CopyPathInForce copy(GetParam());
    constexpr int kRecords = 32767;
    makeGame(kRecords);
    const RegenRecord regen = everyStockChanges();

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(moveOnce(dir.path()), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, std::max<long>(took.count() * 5 / 4, 1000));
    std::uniform_int_distribution<long> writing(0, 15000);
    const int kills = stressRuns(5);
    int cutShort = 0;
    int tornSeen = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const Bytes before = readAll(path("TWPLAN.DAT"));
        {
            UnattendedRun run(dir.path());
            if (round % 2 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            } else {
                // Aimed at the writing: the journal appears just before it.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (journalsIn(dir.path()).empty() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::microseconds(20));
                }
                std::this_thread::sleep_for(std::chrono::microseconds(writing(random)));
            }
            run.kill(SIGKILL);
            run.wait();
        }
        const Bytes killed = readAll(path("TWPLAN.DAT"));
        ASSERT_EQ(killed.size(), before.size());
        int moved = 0;
        int torn = 0;
        for (std::size_t slot = 1; slot < static_cast<std::size_t>(kRecords); ++slot) {
            const std::size_t at = slot * kPlanetFileRecordSize;
            switch (classify(before.data() + at, killed.data() + at, regen, 1000)) {
            case RecordState::old:
                break;
            case RecordState::moved:
                ++moved;
                break;
            case RecordState::torn:
                ++torn;
                EXPECT_TRUE(crossesAPage(at + 88, 50)) << "slot " << slot << " torn within one page";
                break;
            }
        }
        if (torn > 0) {
            EXPECT_FALSE(journalsIn(dir.path()).empty()) << torn << " records torn and no journal";
        }
        tornSeen += torn;
        if (moved > 0 && moved < kRecords - 1) ++cutShort;

        UnattendedRun next(dir.path());
        ASSERT_EQ(next.wait(), 0) << next.errors();
        const std::string said = withoutTimeStamp(repairLine(next.output()));
        if (torn > 0) {
            EXPECT_TRUE(said.starts_with("Repaired " + std::to_string(torn) + " record")) << next.output();
        } else {
            EXPECT_EQ(said, "") << next.output();
        }
        const Bytes after = readAll(path("TWPLAN.DAT"));
        ASSERT_EQ(after.size(), before.size());
        int wrong = 0;
        for (std::size_t slot = 1; slot < static_cast<std::size_t>(kRecords); ++slot) {
            const std::size_t at = slot * kPlanetFileRecordSize;
            if (!movedOnceOrTwice(before.data() + at, after.data() + at, regen) && ++wrong <= 5) {
                ADD_FAILURE() << "slot " << slot << " is half written after the next start\n  before "
                              << describe(PlanetRecord::decode(before.data() + at)) << "\n  after  "
                              << describe(PlanetRecord::decode(after.data() + at));
            }
        }
        EXPECT_TRUE(journalsIn(dir.path()).empty()) << "a journal was left after the next start";
        if (HasFailure()) break;
    }
    std::cerr << "[   info   ] " << cutShort << " of " << kills << " kills came in the middle of the writes; "
              << tornSeen << " records were left cut in two and completed\n";
}

// Another program puts a new TWPLAN.DAT under the name by rename, without a
// lock, at a random moment of the move: the move says "Moved" only when its
// writes are in the file now under the name; otherwise it says that the
// file was replaced and ends with status 1.
TEST_P(CrashConsistencyStressEndToEnd, PlanetFileRenamedOverDuringAMoveIsNeverReportedAsMoved) {
    const CopyPathInForce copy(GetParam());
    constexpr int kRecords = 32767;
    makeGame(kRecords);
    const RegenRecord regen = everyStockChanges();
    const Bytes initial = readAll(path("TWPLAN.DAT"));

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(moveOnce(dir.path()), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, std::max<long>(took.count(), 1000));
    const int rounds = stressRuns(6);
    int replacedSaid = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        dir.writeFile("TWPLAN.DAT", initial);
        dir.writeFile("TWPLAN.NEW", initial);
        // A second name for the file that the move finds, to see its bytes
        // and its lock after the rename.
        std::filesystem::remove(path("TWPLAN.OLD"));
        std::filesystem::create_hard_link(path("TWPLAN.DAT"), path("TWPLAN.OLD"));
        int status = -1;
        std::string output;
        std::string errors;
        bool duringThePass = false;  // the rename came while the move held its lock
        {
            UnattendedRun run(dir.path());
            if (round % 2 == 0) {
                // While the move holds the file's lock (its pass).
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!writeLocked(path("TWPLAN.OLD")) && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                ASSERT_EQ(::rename(path("TWPLAN.NEW").c_str(), path("TWPLAN.DAT").c_str()), 0);
                duringThePass = writeLocked(path("TWPLAN.OLD"));
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
                ASSERT_EQ(::rename(path("TWPLAN.NEW").c_str(), path("TWPLAN.DAT").c_str()), 0);
            }
            status = run.wait();
            output = run.output();
            errors = run.errors();
        }
        const Bytes named = readAll(path("TWPLAN.DAT"));
        const Bytes old = readAll(path("TWPLAN.OLD"));
        const auto allMoved = [&](const Bytes& file) {
            for (std::size_t slot = 1; slot < static_cast<std::size_t>(kRecords); ++slot) {
                const std::size_t at = slot * kPlanetFileRecordSize;
                if (classify(initial.data() + at, file.data() + at, regen, 1000) != RecordState::moved) return false;
            }
            return true;
        };
        if (duringThePass) {
            ++replacedSaid;
            // The rename came while the move held a lock of the old file:
            // either its pass's (then it must say so), or the lock it took
            // just before the pass and gave up on finding the new file under
            // the name (then the pass ran on the new file).
            if (status == 0) {
                EXPECT_TRUE(allMoved(named) && old == initial)
                    << "status 0 after a rename under its lock, yet the moves are not in the file now named: "
                    << output;
            }
        }
        if (status == 0) {
            EXPECT_NE(output.find("Moved 32766 wanderers"), std::string::npos) << output;
            // Moved where the name led when it ended (a rename after its end
            // is the other program's business).
            EXPECT_TRUE(allMoved(named) || (allMoved(old) && named == initial))
                << "status 0, yet the moves are in no file that was under the name at the end";
        } else {
            EXPECT_EQ(status, 1) << errors;
            EXPECT_EQ(output.find("Moved"), std::string::npos) << output;
            EXPECT_NE(errors.find("TWPLAN.DAT was replaced"), std::string::npos) << errors;
            EXPECT_EQ(named, initial) << "the new file was written by a move that failed";
        }
        std::filesystem::remove(path("TWPLAN.OLD"));
        if (HasFailure()) break;
    }
    std::cerr << "[   info   ] " << replacedSaid << " of " << rounds << " renames came while the move held a lock\n";
}

// ---- the menu's revive and the editor, killed ---------------------------------

// The shell command that starts the program in tmux with the copy path in
// force, its process id written to `pidFile` first.
std::string commandWithPid(CopyPath copyPath, const std::string& pidFile) {
    return "sh -c 'echo $$ > " + pidFile + (copyPath == CopyPath::pipe ? "; export ORBITRANT_RECORD_COPY=pipe" : "") +
           "; exec \"$0\"' " + shellQuote(programPath());
}

// Kills the program whose id `pidFile` holds and waits for its end.
void killProgram(const std::string& pidFile) {
    const pid_t pid = pidIn(pidFile);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return processEnded(pid); })) << "process " << pid << " lives on";
}

// The next start: the menu, left at once.
void nextStart(const std::string& directory) {
    TmuxSession next(shellQuote(programPath()), directory);
    ASSERT_TRUE(next.waitFor("Select ([ESC] to Exit):", 10000)) << next.screenText();
    next.sendKeys("Escape");
    ASSERT_TRUE(next.waitForGone("Select ([ESC] to Exit):", 10000)) << next.screenText();
}

// SIGKILL at random moments of the menu's revive (key E) of 32,766
// destroyed wanderers, then the next start: every record is as it was or
// revived (its active byte 1, nothing else changed).
TEST_P(CrashConsistencyStressEndToEnd, KilledReviveThenNextStartLeavesEveryRecordWhole) {
    constexpr std::size_t kRecords = 32767;
    std::vector<PlanetRecord> planets(kRecords, makeWanderer("Ghost", 9, 0));
    planets[0] = PlanetRecord{};
    const Bytes initial = planetFileBytes(planets);
    const Bytes regens = regenFileBytes(std::vector<RegenRecord>(kRecords));
    dir.writeFile("TWCFIG.DAT", configFileBytes(1000));
    const std::string pidFile = dir.path() + "/../orbitrant-revive-" + std::to_string(::getpid()) + ".pid";
    const auto startRevive = [&](TmuxSession& session) {
        EXPECT_TRUE(session.waitFor("Select ([ESC] to Exit):", 10000)) << session.screenText();
        session.sendKeys("E");
    };

    dir.writeFile("TWPLAN.DAT", initial);
    dir.writeFile("ZORVELIX.DAT", regens);
    std::chrono::microseconds took{};
    {
        TmuxSession session(commandWithPid(GetParam(), pidFile), dir.path());
        startRevive(session);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(session.waitFor("Destroyed planets have been revived.", 20000)) << session.screenText();
        took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, took.count());
    const int kills = stressRuns(3);
    int cutShort = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        dir.writeFile("TWPLAN.DAT", initial);
        dir.writeFile("ZORVELIX.DAT", regens);
        std::remove(pidFile.c_str());
        {
            TmuxSession session(commandWithPid(GetParam(), pidFile), dir.path());
            startRevive(session);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            killProgram(pidFile);
        }
        nextStart(dir.path());
        const Bytes after = readAll(path("TWPLAN.DAT"));
        ASSERT_EQ(after.size(), initial.size());
        std::size_t revived = 0;
        int wrong = 0;
        for (std::size_t slot = 0; slot < kRecords; ++slot) {
            const std::size_t at = slot * kPlanetFileRecordSize;
            Bytes expected(initial.begin() + static_cast<long>(at),
                           initial.begin() + static_cast<long>(at + kPlanetFileRecordSize));
            const bool same = std::equal(expected.begin(), expected.end(), after.begin() + static_cast<long>(at));
            if (!same && slot > 0) expected[kActiveOffset] = 1;
            if (!same && !std::equal(expected.begin(), expected.end(), after.begin() + static_cast<long>(at)) &&
                ++wrong <= 5) {
                ADD_FAILURE() << "slot " << slot << " is neither as it was nor revived: "
                              << describe(planetAt(after, slot));
            }
            if (!same) ++revived;
        }
        EXPECT_EQ(readAll(path("ZORVELIX.DAT")), regens);
        if (revived > 0 && revived < kRecords - 1) ++cutShort;
        if (HasFailure()) break;
    }
    std::remove(pidFile.c_str());
    std::cerr << "[   info   ] a revive took " << took.count() / 1000 << " ms; " << cutShort << " of " << kills
              << " kills came in the middle of it\n";
}

// SIGKILL at random moments of the settings editor's save (ESC after an
// edit), then the next start: the settings record edited is as it was or
// as edited, and nothing else changed.
TEST_P(CrashConsistencyStressEndToEnd, KilledEditThenNextStartLeavesEveryRecordWhole) {
    constexpr std::size_t kRecords = 200;
    constexpr std::size_t kSlot = 136;  // its settings record crosses a page of ZORVELIX.DAT
    std::vector<PlanetRecord> planets(kRecords);
    planets[kSlot] = makeWanderer("Edited", 9);
    const Bytes initialPlanets = planetFileBytes(planets);
    std::vector<RegenRecord> regenRecords(kRecords);
    const Bytes initialRegens = regenFileBytes(regenRecords);
    RegenRecord edited = regenRecords[kSlot];
    edited.oreAmount = 777;
    dir.writeFile("TWCFIG.DAT", configFileBytes(1000));
    const std::string pidFile = dir.path() + "/../orbitrant-edit-" + std::to_string(::getpid()) + ".pid";
    const auto editAndSave = [&](TmuxSession& session) {
        EXPECT_TRUE(session.waitFor("Select ([ESC] to Exit):", 10000)) << session.screenText();
        session.sendKeys("D");
        EXPECT_TRUE(session.waitFor("Name: Edited")) << session.screenText();
        session.sendKeys("C");
        EXPECT_TRUE(waitUntil([&] { return columnsOf(rowOf(session, 20), 17, 24) == "Select:C"; }))
            << session.screenText();
        session.sendText("777");
        session.sendKeys("Enter");
        EXPECT_TRUE(waitUntil([&] { return columnsOf(rowOf(session, 20), 17, 25) == "Select:  "; }))
            << session.screenText();
        session.sendKeys("Escape");
        return std::chrono::steady_clock::now();
    };

    dir.writeFile("TWPLAN.DAT", initialPlanets);
    dir.writeFile("ZORVELIX.DAT", initialRegens);
    std::chrono::microseconds took{};
    {
        TmuxSession session(commandWithPid(GetParam(), pidFile), dir.path());
        const auto started = editAndSave(session);
        ASSERT_TRUE(session.waitForGone("Name: Edited")) << session.screenText();
        took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }
    ASSERT_EQ(regenAt(readAll(path("ZORVELIX.DAT")), kSlot), edited);

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, took.count());
    const int kills = stressRuns(4);
    int saved = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        dir.writeFile("TWPLAN.DAT", initialPlanets);
        dir.writeFile("ZORVELIX.DAT", initialRegens);
        std::remove(pidFile.c_str());
        {
            TmuxSession session(commandWithPid(GetParam(), pidFile), dir.path());
            editAndSave(session);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            killProgram(pidFile);
        }
        nextStart(dir.path());
        EXPECT_EQ(readAll(path("TWPLAN.DAT")), initialPlanets);
        const Bytes regens = readAll(path("ZORVELIX.DAT"));
        std::vector<RegenRecord> expected = regenRecords;
        if (regenAt(regens, kSlot) == edited) {
            expected[kSlot] = edited;
            ++saved;
        }
        EXPECT_EQ(regens, regenFileBytes(expected)) << "the settings are neither as they were nor as edited";
        if (HasFailure()) break;
    }
    std::remove(pidFile.c_str());
    std::cerr << "[   info   ] " << saved << " of " << kills << " kills came after the save\n";
}

INSTANTIATE_TEST_SUITE_P(CrashConsistency, CrashConsistencyStressEndToEnd,
                         ::testing::Values(CopyPath::processMemory, CopyPath::pipe), copyPathName);

}  // namespace
