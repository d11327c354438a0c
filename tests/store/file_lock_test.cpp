// The bounded wait for a lock, on a clock of the test's own: the bound and
// the pauses are checked without sleeping.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_lock.h"
#include "support/fake_clock.h"
#include "support/failures.h"
#include "support/memory_file_access.h"

using namespace orbitrant;

namespace {

using namespace std::chrono_literals;

// Lies below any pause count, so the comparison in the first test does not match it. The second
// test has to check for it explicitly.
constexpr int kNever = -1;

struct LockWaitCase {
    const char* name;
    LockKind held;                 // what the other holder holds (the whole file)
    LockKind wanted;
    int releasedAfterPauses;       // kNever: held all along
    bool had;                      // else the wait ran out: still held by another
};

void PrintTo(const LockWaitCase& c, std::ostream* out) { *out << c.name; }

// A release must come before the ten seconds are over even if each pause has the greatest length
// allowed: 150 pauses of 50 ms make 7.5 s. Raising that count past 200 could turn the case into a
// busy one.
const LockWaitCase kLockWaitCases[] = {
    {"HeldAllAlongIsBusy", LockKind::exclusive, LockKind::shared, kNever, false},
    {"SharedHeldAllAlongStopsAWriter", LockKind::shared, LockKind::exclusive, kNever, false},
    {"SharedLocksShare", LockKind::shared, LockKind::shared, kNever, true},
    {"ReleasedAfterOnePause", LockKind::exclusive, LockKind::exclusive, 1, true},
    {"ReleasedAfterTenPauses", LockKind::exclusive, LockKind::shared, 10, true},
    {"ReleasedLateInTheWait", LockKind::exclusive, LockKind::exclusive, 150, true},
};

class LockWait : public ::testing::TestWithParam<LockWaitCase> {};

TEST_P(LockWait, WaitsTenSecondsOfTheClockInShortGrowingPauses) {
    const LockWaitCase& c = GetParam();
    MemoryFileAccess files;
    FakeClock clock;
    files.setFile("TWPLAN.DAT", MemoryFileAccess::Bytes(1000, 0));
    // Two handles opened on the same file play the two holders, whose locks conflict with each
    // other.
    const FileHandle other = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    const FileHandle ours = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_TRUE(files.tryLock(other, c.held, ByteRange::wholeFile()));
    std::chrono::milliseconds longest{0};
    // Set before the wait starts, so that the first pause is measured as well.
    Clock::TimePoint last = clock.now();
    // Runs inside acquireUntil, by way of the clock's pauses. This is the only place where the
    // other holder can let go while the single-threaded test is waiting.
    clock.onPause = [&](int pauses) {
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - last));
        last = clock.now();
        if (pauses == c.releasedAfterPauses) {
            EXPECT_TRUE(files.unlock(other, ByteRange::wholeFile()));
        }
    };

    FileLock lock;
    // The bound is a point in time on the fake clock, not a duration.
    const FileResult<> locked =
        lock.acquireUntil(files, clock, ours, c.wanted, ByteRange::wholeFile(), clock.now() + 10s);
    EXPECT_EQ(locked.ok(), c.had);
    if (!locked) {
        EXPECT_EQ(locked.failure().kind, FailureKind::heldByAnother) << locked.failure();
    }
    EXPECT_EQ(lock.held(), c.had);
    if (!c.had) {
        EXPECT_EQ(clock.elapsed(), 10s) << "the wait ends at its bound, not before nor after";
        // Ten seconds in pauses of at most 50 ms need at least 10000 / 50 = 200 of them.
        EXPECT_GE(clock.pauses(), 10000 / 50) << "pauses longer than 50 ms";
    } else {
        // The maximum turns kNever into 0 for the case where two shared locks coexist and no pause
        // is needed.
        EXPECT_EQ(clock.pauses(), std::max(c.releasedAfterPauses, 0)) << "had at the first try after the release";
    }
    EXPECT_LE(longest, 50ms) << "a pause longer than 50 ms";
    // Called also when the lock was not had. Where both held shared locks, the other holder can
    // change to an exclusive one only if this really gave ours up.
    lock.release();
    // Released: the other holder may lock again.
    EXPECT_TRUE(files.tryLock(other, LockKind::exclusive, ByteRange::wholeFile()));
}

INSTANTIATE_TEST_SUITE_P(FileLock, LockWait, ::testing::ValuesIn(kLockWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What an observer of the wait is told: nothing of a short wait; of a long
// one, first at half a second, then at each whole second, then that it is
// over and how it ended.
class ToldWaits final : public LockWaitObserver {
public:
    // Holds one line for each call in the order received, so comparing the whole vector also
    // catches missing, extra or misplaced reports.
    std::vector<std::string> told;

    void lockWaiting(std::string_view file, std::chrono::milliseconds waited) override {
        // Whole seconds, rounded down: the first report, at half a second, reads 0 s.
        told.push_back(std::string(file) + " " + std::to_string(waited.count() / 1000) + " s");
    }
    void lockWaitOver(bool had, std::chrono::milliseconds waited) override {
        // Tenths, rounded down, absorb the part of a pause by which a wait outlasts the release:
        // 630 ms still reads as 6.
        told.push_back(std::string(had ? "had" : "not had") + " after " + std::to_string(waited.count() / 100) +
                       " tenths");
    }
};

struct ToldCase {
    const char* name;
    int releasedAfterMs;  // kNever: held all along
    std::vector<std::string> told;
};

void PrintTo(const ToldCase& c, std::ostream* out) { *out << c.name; }

// A release at 400 ms is noticed at most one pause of 50 ms later, still before the first report
// at 500 ms. At the bound there is no line for 10 s, because the report that the wait is over
// comes instead.
const ToldCase kToldCases[] = {
    {"ShortWaitIsNotTold", 400, {}},
    {"JustOverHalfASecond", 600, {"TWPLAN.DAT 0 s", "had after 6 tenths"}},
    {"SecondsAreCounted", 2500, {"TWPLAN.DAT 0 s", "TWPLAN.DAT 1 s", "TWPLAN.DAT 2 s", "had after 25 tenths"}},
    {"BusyAtTheBound",
     kNever,
     {"TWPLAN.DAT 0 s", "TWPLAN.DAT 1 s", "TWPLAN.DAT 2 s", "TWPLAN.DAT 3 s", "TWPLAN.DAT 4 s", "TWPLAN.DAT 5 s",
      "TWPLAN.DAT 6 s", "TWPLAN.DAT 7 s", "TWPLAN.DAT 8 s", "TWPLAN.DAT 9 s", "not had after 100 tenths"}},
};

class LockWaitTold : public ::testing::TestWithParam<ToldCase> {};

TEST_P(LockWaitTold, WhileItLastsAndWhenItIsOver) {
    const ToldCase& c = GetParam();
    MemoryFileAccess files;
    FakeClock clock;
    files.setFile("TWPLAN.DAT", MemoryFileAccess::Bytes(1000, 0));
    const FileHandle other = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    const FileHandle ours = handleOf(files.open("TWPLAN.DAT", OpenMode::readWrite));
    ASSERT_TRUE(files.tryLock(other, LockKind::exclusive, ByteRange::wholeFile()));
    clock.onPause = [&](int) {
        // Without the test for kNever, -1 ms would count as already passed and the lock would be
        // released at the first pause.
        if (c.releasedAfterMs != kNever && clock.elapsed() >= std::chrono::milliseconds(c.releasedAfterMs)) {
            (void)files.unlock(other, ByteRange::wholeFile());
        }
    };
    ToldWaits observer;
    FileLock lock;
    // The watch pairs the observer with the file name that its reports carry.
    const FileResult<> locked = lock.acquireUntil(files, clock, ours, LockKind::shared, ByteRange::wholeFile(),
                                                  clock.now() + 10s, LockWatch{&observer, "TWPLAN.DAT"});
    EXPECT_EQ(locked.ok(), c.releasedAfterMs != kNever);
    EXPECT_EQ(observer.told, c.told);
}

INSTANTIATE_TEST_SUITE_P(FileLock, LockWaitTold, ::testing::ValuesIn(kToldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A lock call that fails (a file system without locks) is no busy file:
// nothing is waited for.
class LocklessFiles final : public ForwardingFileAccess {
public:
    using ForwardingFileAccess::ForwardingFileAccess;
    // Only the lock call fails; the rest is forwarded to the files in memory, so opening still
    // works.
    FileResult<> tryLock(FileHandle file, LockKind, ByteRange) override {
        return FileFailure::of(FailureKind::notSupported, nameOf(file));
    }
};

TEST(FileLockFailure, AFailingLockCallIsLockFailedAtOnce) {
    MemoryFileAccess memory;
    LocklessFiles files(memory);
    FakeClock clock;
    memory.setFile("TWPLAN.DAT", MemoryFileAccess::Bytes(10, 0));
    const FileHandle file = handleOf(files.open("TWPLAN.DAT", OpenMode::read));
    FileLock lock;
    const FileResult<> locked =
        lock.acquireUntil(files, clock, file, LockKind::shared, ByteRange::wholeFile(), clock.now() + 10s);
    // Must hold before failure() is read below.
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.failure().kind, FailureKind::notSupported) << "the call's own failure";
    EXPECT_EQ(locked.failure().file, "TWPLAN.DAT");
    EXPECT_FALSE(lock.held());
    // No pause at all shows that the failure was not taken for a busy file, which would have been
    // tried again until the bound.
    EXPECT_EQ(clock.pauses(), 0);
}

}  // namespace
