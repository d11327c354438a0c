// The store beside other programs: locks held by another process, files
// replaced or shortened under the store's feet, and record writes that never
// lengthen a file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "platform/posix/record_writes.h"
#include "support/faulty_file_access.h"
#include "support/foreign_lock.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

using namespace std::chrono_literals;

// How long a store waits for a lock before it answers busy. Tests that expect busy sit this time
// out, so it is kept short.
constexpr auto kShortWait = 150ms;

// The tests refer to these by slot: 1 is a game planet, 2, 4 and 5 are wanderers, 0 and 3 are
// blank. Moving an entry changes what the searches find and which record a lock covers.
std::vector<PlanetRecord> somePlanets() {
    return {PlanetRecord{}, makeGamePlanet("Terra", 10), makeWanderer("Alpha", 20), PlanetRecord{},
            makeWanderer("Beta", 40), makeWanderer("Gamma", 50)};
}

// Record i holds base + i as its ore amount, so a value tells both its slot and the file it came
// from: slot 4 gives 104 with base 100 and 9004 with base 9000.
std::vector<RegenRecord> someRegens(std::size_t count, std::int32_t base) {
    std::vector<RegenRecord> regens(count);
    for (std::size_t i = 0; i < count; ++i) regens[i].oreAmount = base + static_cast<std::int32_t>(i);
    return regens;
}

// Byte offset of a slot in the planet file. Both factors become off_t first, so the product is
// signed and fits the lock, truncate and write calls that take it.
off_t recordStart(Slot slot) { return static_cast<off_t>(slot) * static_cast<off_t>(kPlanetFileRecordSize); }

class SharingTest : public ::testing::Test {
protected:
    // Both files get six records, so opening a store finds them in line and has nothing to
    // rebuild. The bytes are kept so that tests can compare a file with its state before the store
    // touched it.
    void SetUp() override {
        planetBytes = planetFileBytes(somePlanets(), 20);
        regenBytes = regenFileBytes(someRegens(6, 100));
        dir.writeFile("TWPLAN.DAT", planetBytes);
        dir.writeFile("ZORVELIX.DAT", regenBytes);
    }

    // The smallest change that leaves a trace: returning apply makes changePair write the record,
    // and one call adds exactly 1 to the ore.
    static ChangeVerdict raiseOre(RecordPair& pair) {
        pair.planet.ore += 1;
        return ChangeVerdict::apply;
    }

    GameDirectory dir;
    Bytes planetBytes;
    Bytes regenBytes;
};

// ------------------------------------------------------------------ locks

// What each kind of store operation needs of the lock: a write lock held by
// another program stops every operation on what it covers; a read lock only
// those that write. The operations here read and change record 4; the pass
// covers the whole file.
struct LockCase {
    // Also serves as the test's name, so it must be made of letters and digits without spaces.
    const char* what;
    ForeignLock::Kind foreign;
    // Start and length are in bytes; 0 and 0 stand for the whole file.
    off_t start;
    off_t length;
    bool readsBlocked;
    bool changesBlocked;
    bool passBlocked;
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.what; }

// SharingTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class ForeignLockTest : public SharingTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ForeignLockTest, OperationsWaitAndThenAnswerBusyChangingNothing) {
    const LockCase& c = GetParam();
    PlanetStore store(dir.files().withLockWait(kShortWait));
    ASSERT_TRUE(store.isOpen());
    // Taken only after the store is open, so the statuses below speak of the operations and not of
    // the opening.
    ForeignLock lock(dir.at("TWPLAN.DAT"), c.foreign, c.start, c.length);
    ASSERT_TRUE(lock.held());

    // Accepts exactly one status either way, so an operation that fails for some other reason does
    // not pass as blocked.
    const auto expectBusyIf = [](bool blocked, StoreStatus status, const char* operation) {
        EXPECT_EQ(status, blocked ? StoreStatus::busy : StoreStatus::done) << operation;
    };
    expectBusyIf(c.readsBlocked, store.readPair(4).status(), "readPair");
    // The search starts on slot 4, itself a wanderer, and so can end there. That keeps it clear of
    // a lock on record 2.
    expectBusyIf(c.readsBlocked, store.findWanderer(4, Direction::forward, WandererFilter::existing).status(),
                 "findWanderer");
    expectBusyIf(c.changesBlocked, store.changePair(4, raiseOre).status(), "changePair");
    // The callback does nothing, so the status tells only whether the lock over the whole file was
    // granted.
    expectBusyIf(c.passBlocked,
                 store.withAllRecords(LockKind::exclusive, [](RecordSession&) { return StoreResult<>(); }).status(),
                 "an exclusive pass");
    // Where changes are allowed, the call above has already raised the ore and the file rightly
    // differs.
    if (c.changesBlocked) {
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetBytes);
    }
    lock.release();
    // Uses the same store object: a busy answer must not leave it unusable.
    EXPECT_TRUE(store.changePair(4, raiseOre).ok()) << "once the lock is gone";
}

constexpr off_t kRecord = static_cast<off_t>(kPlanetFileRecordSize);

INSTANTIATE_TEST_SUITE_P(
    Store, ForeignLockTest,
    ::testing::Values(LockCase{"WholeFileWriteLock", ForeignLock::Kind::write, 0, 0, true, true, true},
                      LockCase{"WholeFileReadLock", ForeignLock::Kind::read, 0, 0, false, true, true},
                      LockCase{"RecordWriteLock", ForeignLock::Kind::write, recordStart(4), kRecord, true, true,
                               true},
                      LockCase{"OtherRecordWriteLock", ForeignLock::Kind::write, recordStart(2), kRecord, false,
                               false, true}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.what); });

TEST_F(SharingTest, ARecordLockDoesNotStopChangesOfOtherRecords) {
    PlanetStore store(dir.files().withLockWait(kShortWait));
    ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write, recordStart(2),
                     static_cast<off_t>(kPlanetFileRecordSize));
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(store.changePair(4, raiseOre).ok());
    // The same store and the same foreign lock as the line above, so only the slot can account for
    // the different answer.
    EXPECT_EQ(store.changePair(2, raiseOre).status(), StoreStatus::busy);
    // A pass over the whole file needs the locked record too.
    EXPECT_EQ(store.withAllRecords(LockKind::shared, [](RecordSession&) { return StoreResult<>(); }).status(),
              StoreStatus::busy);
}

TEST_F(SharingTest, ARebuildWaitsForTheWholeFileAtTheFirstOperation) {
    // Three settings records against six planet slots put the files out of line, which calls for a
    // rebuild.
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(someRegens(3, 7)));
    {
        // A read lock is enough to hold the rebuild up, since that needs the planet file to
        // itself.
        ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::read);
        ASSERT_TRUE(lock.held());
        const auto start = std::chrono::steady_clock::now();
        // The long wait makes the timing check clear: a constructor that waited for the lock would
        // take about 10 s, twice the limit of 5 s.
        PlanetStore store(dir.files().withLockWait(10s));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the construction does not wait";
        EXPECT_TRUE(store.isOpen());
        PlanetStore waiting(dir.files().withLockWait(kShortWait));
        // The constructor lets the pending rebuild pass, but the first operation needs it done and
        // gives up after its short wait.
        EXPECT_EQ(waiting.readPair(2).status(), StoreStatus::busy);
        EXPECT_EQ(describe(StoreStatus::busy), "The game files are busy; try again.");
    }
    // By now the lock and both stores are gone, so this also shows that closing a store does not
    // carry out the pending rebuild. A backup at this point would mean that one had begun.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(someRegens(3, 7)));
    EXPECT_FALSE(dir.exists("ZORVELIX.BAK"));
    // With no lock in the way, opening alone does the rebuild: the file has all six records
    // without any operation having been called.
    PlanetStore store(dir.files().withLockWait(kShortWait));
    EXPECT_TRUE(store.isOpen());
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT").size(), 6 * kRegenRecordSize);
}

TEST_F(SharingTest, NoLockIsHeldBetweenOperations) {
    PlanetStore store(dir.files().withLockWait(kShortWait));
    ASSERT_TRUE(store.readPair(2).ok());
    ASSERT_TRUE(store.changePair(2, raiseOre).ok());
    ASSERT_TRUE(store.findWanderer(1, Direction::forward, WandererFilter::existing).ok());
    // A write lock on the whole file is granted only if nobody else holds any part of it. The
    // store is still alive here, so a lock left over from one of the three operations would refuse
    // it.
    ForeignLock lock(dir.at("TWPLAN.DAT"), ForeignLock::Kind::write);
    EXPECT_TRUE(lock.held()) << "the idle store stands in nobody's way";
}

TEST_F(SharingTest, AFailingLockCallIsNoBusyLock) {
    FaultyFileAccess files(dir.access());
    PlanetStore store(dir.files().through(files).withLockWait(kShortWait));
    // Set up after the store is constructed, so the failure hits the operation's lock call. A lock
    // call that is not supported will not succeed by waiting, hence a status of its own instead of
    // busy.
    files.failCall(FileOperation::lock, 0, "TWPLAN", FailureKind::notSupported);
    EXPECT_EQ(store.readPair(2).status(), StoreStatus::lockFailed);
    EXPECT_EQ(describe(StoreStatus::lockFailed), "Cannot lock TWPLAN.DAT.");
}

// --------------------------------------------------------- replaced files

// Puts a new file under `name` by rename, as another program replaces it.
void replaceByRename(GameDirectory& dir, const std::string& name, const Bytes& bytes) {
    // The new file is written in full under another name first, so the rename swaps a complete
    // file in at once. A descriptor opened earlier keeps pointing at the old one.
    dir.writeFile(name + ".new", bytes);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(std::rename((dir.path() + "/" + name + ".new").c_str(), (dir.path() + "/" + name).c_str()), 0);
}

TEST_F(SharingTest, ARegenFileReplacedByAnotherRunGetsTheWrites) {
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    const Bytes replacement = regenFileBytes(someRegens(6, 9000));
    replaceByRename(dir, "ZORVELIX.DAT", replacement);
    // The old file would show 104 here. Reading 9004 proves that the store looked the name up
    // again before it called back.
    ASSERT_TRUE(store.changePair(4, [](RecordPair& pair) {
                         EXPECT_EQ(pair.regen.oreAmount, 9004) << "read from the new file";
                         pair.regen.fighterAmount = 55;
                         return ChangeVerdict::apply;
                     }).ok());
    std::vector<RegenRecord> expected = someRegens(6, 9000);
    expected[4].fighterAmount = 55;
    // Comparing the whole file shows that the one changed field was written and the other records
    // of the replacement were left alone.
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(expected));
}

TEST_F(SharingTest, APlanetFileReplacedByTheGameIsOpenedAgain) {
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    std::vector<PlanetRecord> planets = somePlanets();
    // Slot 3 is blank in the old file, so a store still reading that one would pass over it and
    // answer 4.
    planets[3] = makeWanderer("Delta", 30);
    replaceByRename(dir, "TWPLAN.DAT", planetFileBytes(planets));
    EXPECT_EQ(store.findWanderer(3, Direction::forward, WandererFilter::existing).value(), 3);
    ASSERT_TRUE(store.changePair(3, raiseOre).ok());
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 3).ore, 1);
}

TEST_F(SharingTest, APlanetFileThatGainsSlotsBringsTheRegenFileIntoLineFirst) {
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    std::vector<PlanetRecord> planets = somePlanets();
    planets.push_back(makeWanderer("Epsilon", 60));
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));  // the game adds a slot in place
    // Slot 6 did not exist when the store was opened. The change has to notice the longer planet
    // file and extend the settings before it can write the pair.
    ASSERT_TRUE(store.changePair(6, raiseOre).ok());
    std::vector<RegenRecord> grown = someRegens(6, 100);
    // The new slot takes a copy of record 0, which holds the defaults, so its ore amount is 100
    // and not the 106 that the series would give.
    grown.push_back(grown[0]);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(grown)) << "the slots there were keep their settings";
    EXPECT_EQ(dir.readFile("ZORVELIX.BAK"), regenBytes);
}

TEST_F(SharingTest, AMissingPlanetFileIsSaidSo) {
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    ASSERT_EQ(::unlink((dir.path() + "/TWPLAN.DAT").c_str()), 0);
    EXPECT_EQ(store.readPair(2).status(), StoreStatus::planetFileMissing);
    EXPECT_EQ(store.changePair(2, raiseOre).status(), StoreStatus::planetFileMissing);
    // A change that opened the file with creation allowed would leave an empty planet file behind.
    EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
}

// ------------------------------------------------------- shortened files

TEST_F(SharingTest, ASlotCutOffByTheGameIsNeverWritten) {
    PlanetStore store(dir.files());
    ASSERT_TRUE(store.isOpen());
    // Leaves slots 0 to 3 whole and the first 100 bytes of slot 4, so the two changes below meet a
    // slot cut in two and a slot gone altogether.
    ASSERT_EQ(::truncate((dir.path() + "/TWPLAN.DAT").c_str(), recordStart(4) + 100), 0);
    EXPECT_EQ(store.changePair(4, raiseOre).status(), StoreStatus::slotGone);
    EXPECT_EQ(store.changePair(5, raiseOre).status(), StoreStatus::slotGone);
    // Neither refused change may pad or extend the file: writing slot 5 at its old offset would
    // have brought the length back.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), static_cast<std::size_t>(recordStart(4) + 100));
    EXPECT_TRUE(store.changePair(2, raiseOre).ok());
}

TEST_F(SharingTest, RecordWritesStopAtTheEndOfTheFile) {
    const int fd = ::open((dir.path() + "/TWPLAN.DAT").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::uint8_t bytes[4] = {9, 9, 9, 9};
    const off_t length = static_cast<off_t>(planetBytes.size());
    // Worked through in order up to the first failure. The third starts two bytes before the end
    // and wants four, so the count stops at 2 and the fourth, though it would fit, is not carried
    // out.
    const std::vector<RecordWrite> writes = {
        {recordStart(1), bytes, 4},
        {recordStart(2) + 3, bytes, 2},
        {length - 2, bytes, 4},  // would reach past the end
        {recordStart(3), bytes, 4},
    };
    RecordCopy copy = RecordCopy::processMemory;
    const RecordsWritten written = writeRecordsInPlace(fd, "TWPLAN.DAT", writes, copy);
    EXPECT_EQ(written.count, 2u);
    ASSERT_TRUE(written.failure);
    EXPECT_EQ(written.failure->kind, FailureKind::pastEnd);
    EXPECT_EQ(written.failure->file, "TWPLAN.DAT");
    ::close(fd);
    // Built from the old bytes plus the first two writes. The two bytes of the third write that
    // would still have fitted must be missing as well.
    Bytes expected = planetBytes;
    for (std::size_t i = 0; i < 4; ++i) expected[static_cast<std::size_t>(recordStart(1)) + i] = 9;
    for (std::size_t i = 0; i < 2; ++i) expected[static_cast<std::size_t>(recordStart(2) + 3) + i] = 9;
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
}

TEST_F(SharingTest, APassThatFindsTheFileShortenedSaysSo) {
    // Enough records that the cut, made at slot 1100, takes away slots 1500 to 2999 while the pass
    // is still well short of them.
    std::vector<PlanetRecord> planets(3000, makeWanderer("Many", 1));
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(3000)));
    PlanetStore store(dir.files());
    const off_t cut = recordStart(1500);
    const StoreResult<> passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        // Another program that ignores the lock cuts the file in the middle
        // of the pass.
        bool cutDone = false;
        return session.forEachWanderer(WandererFilter::existing, RegenReading::skipped, [&](Slot slot, const RecordPair& before) {
            if (slot == 1100 && !cutDone) {
                cutDone = true;
                EXPECT_EQ(::truncate(dir.at("TWPLAN.DAT").c_str(), cut), 0);
            }
            // The pair handed in is const, so the change is made on a copy, and the session gets
            // the state before as well as the one after.
            RecordPair after = before;
            after.planet.ore = 5;
            (void)session.change(slot, before, after);
        });
    });
    // Which failure comes out is left open; what matters is that a pass over a shortened file does
    // not report done.
    EXPECT_NE(passed.status(), StoreStatus::done);
    // Writing a record at its old offset behind the cut would lengthen the file again.
    EXPECT_EQ(dir.readFile("TWPLAN.DAT").size(), static_cast<std::size_t>(cut)) << "never lengthened";
}

}  // namespace

namespace {

// Files that a run (as root, from the scheduler) makes or replaces belong to
// the game's user, as TWPLAN.DAT does, with its permission bits.
TEST(FilesForTheGamesUser, NewRegenFilesTakeTheOwnerGroupAndModeOfThePlanetFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user; not tried here";
    }
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets()));
    // chown takes bare numbers, so no account with these ids has to exist on the machine.
    constexpr uid_t kGameUser = 4321;
    constexpr gid_t kGameGroup = 8765;
    ASSERT_EQ(::chown(dir.at("TWPLAN.DAT").c_str(), kGameUser, kGameGroup), 0);
    ASSERT_EQ(::chmod(dir.at("TWPLAN.DAT").c_str(), 0640), 0);
    {
        PlanetStore store(dir.files());  // makes ZORVELIX.DAT
        ASSERT_TRUE(store.isOpen());
    }
    struct stat made {};
    ASSERT_EQ(::stat(dir.at("ZORVELIX.DAT").c_str(), &made), 0);
    EXPECT_EQ(made.st_uid, kGameUser);
    EXPECT_EQ(made.st_gid, kGameGroup);
    // The mask removes the file type from st_mode and keeps the permission bits along with setuid,
    // setgid and sticky.
    EXPECT_EQ(made.st_mode & 07777, 0640u);
    // A rebuild replaces ZORVELIX.DAT: the new file is the game's too.
    ASSERT_EQ(::truncate(dir.at("TWPLAN.DAT").c_str(), 4 * static_cast<off_t>(kPlanetFileRecordSize)), 0);
    { PlanetStore store(dir.files()); }
    struct stat rebuilt {};
    ASSERT_EQ(::stat(dir.at("ZORVELIX.DAT").c_str(), &rebuilt), 0);
    // Shows that the rebuild took place, from six records to four. Without it the owner and mode
    // checks below would only look at the first file again.
    EXPECT_EQ(rebuilt.st_size, 4 * static_cast<off_t>(kRegenRecordSize));
    EXPECT_EQ(rebuilt.st_uid, kGameUser);
    EXPECT_EQ(rebuilt.st_mode & 07777, 0640u);
}

}  // namespace

namespace {

// A file access under which TWPLAN.DAT is a new file at every look by name,
// as if another program replaced it again and again.
class EverNewPlanetFile final : public ForwardingFileAccess {
public:
    explicit EverNewPlanetFile(FileAccess& next) : ForwardingFileAccess(next) {}
    // From now on.
    void start() { started_ = true; }
    // Adds a growing number to the real inode: the first look gives +1, the next +2, so no two
    // answers agree even though the file stays the same. Failures and other paths pass through
    // unchanged and are not counted.
    FileResult<FileStatus> statusOf(const std::string& path) override {
        FileResult<FileStatus> status = next().statusOf(path);
        if (started_ && status && path == "TWPLAN.DAT") status->inode += ++looks_;
        return status;
    }
    int looks() const { return looks_; }

private:
    bool started_ = false;
    int looks_ = 0;
};

// Files that never settle are not chased without end: the operation ends,
// busy, after a few attempts.
TEST(StoreUnderChange, APlanetFileReplacedAtEveryLookEndsTheOperation) {
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes(somePlanets()));
    EverNewPlanetFile files(dir.access());
    PlanetStore store(dir.files().through(files).withLockWait(std::chrono::milliseconds(100)));
    ASSERT_TRUE(store.isOpen());
    // Switched on only after the store is open, so the opening sees a file that stays put.
    files.start();
    EXPECT_EQ(store.readPair(2).status(), StoreStatus::busy);
    // An upper limit, not the exact number, so the count of attempts may change within it.
    // Retrying without end would already hang in the read above.
    EXPECT_LE(files.looks(), 8);
}

}  // namespace
