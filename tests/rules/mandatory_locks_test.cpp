// Windows' byte-range locks are mandatory: where one handle holds an
// exclusive lock, every other handle (of any program, this one included) is
// refused reads and writes, and where any handle holds a shared lock, every
// handle is refused writes, the holder's too. Wine does not enforce this, so
// an access that does is run here, on every system: each operation of the
// menu and of the nightly move must read and write its locked bytes only
// through the handle that holds the lock.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "rules/move_pass.h"
#include "rules/random.h"
#include "screens/operation_catalogue.h"
#include "store/planet_store.h"
#include "store/record_journal.h"
#include "support/failures.h"
#include "support/game_dir.h"

using namespace orbitrant;
using namespace orbitrant::operation_catalogue;

namespace {

// Refuses I/O as Windows' locks would, and notes each refusal.
class MandatoryLockAccess final : public ForwardingFileAccess {
public:
    explicit MandatoryLockAccess(FileAccess& next) : ForwardingFileAccess(next) {}
    MandatoryLockAccess(const MandatoryLockAccess&) = delete;
    MandatoryLockAccess& operator=(const MandatoryLockAccess&) = delete;

    const std::vector<std::string>& refusals() const { return refusals_; }
    // Counts the locks granted on open handles and never goes down on unlock. A test needs it
    // beside refusals(): a run that took no lock would also have no refusals.
    int locksTaken() const { return locksTaken_; }

    FileResult<FileHandle> open(const std::string& name, OpenMode mode) override {
        const FileResult<FileHandle> file = next().open(name, mode);
        if (file) {
            // Device and inode tell which file a handle is on, so two handles opened separately on
            // one file meet each other's locks, even under different names.
            const FileResult<FileStatus> status = next().status(*file);
            handles_[*file] = Opened{name, status ? status->device : 0, status ? status->inode : 0, {}};
        }
        return file;
    }
    FileResult<> close(FileHandle file) override {
        // The handle's locks are forgotten with it, so a closed handle can no longer cause a
        // refusal, and a later open that gets the same handle value starts without locks.
        handles_.erase(file);
        return next().close(file);
    }
    FileResult<> tryLock(FileHandle file, LockKind kind, ByteRange range) override {
        const FileResult<> result = next().tryLock(file, kind, range);
        // Only a granted lock is noted. A failed attempt must leave no trace, or it would refuse
        // accesses that no lock forbids.
        if (result && handles_.count(file) != 0) {
            handles_[file].locks.push_back(Held{range, kind});
            ++locksTaken_;
        }
        return result;
    }
    FileResult<> unlock(FileHandle file, ByteRange range) override {
        if (handles_.count(file) != 0) {
            std::vector<Held>& locks = handles_[file].locks;
            // Drops the held ranges that lie wholly inside the unlocked one; a range that only
            // partly overlaps it stays held. With 10 to 20 and 30 to 40 held, unlocking 0 to 25
            // drops just the first.
            std::erase_if(locks, [&](const Held& held) { return within(held.range, range); });
        }
        return next().unlock(file, range);
    }
    FileResult<std::size_t> readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override {
        // A refused read never reaches the next access, so the buffer is left untouched. Shared
        // locks do not stop a read; another handle's exclusive lock does.
        if (refused(file, offset, static_cast<std::int64_t>(count), false, "read")) return lockViolation(file);
        return next().readAt(file, buffer, count, offset);
    }
    FileResult<std::size_t> writeAt(FileHandle file, const void* buffer, std::size_t count,
                                    std::int64_t offset) override {
        if (refused(file, offset, static_cast<std::int64_t>(count), true, "write")) return lockViolation(file);
        return next().writeAt(file, buffer, count, offset);
    }
    // Checks the records in order and stops at the first refused one. If the third of three is
    // locked, the first two are still written and the result carries the lock failure, so the
    // caller sees a partial write.
    RecordsWritten writeRecords(FileHandle file, std::span<const RecordWrite> records) override {
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (refused(file, records[i].offset, static_cast<std::int64_t>(records[i].length), true, "record write")) {
                RecordsWritten written = i == 0 ? RecordsWritten{} : next().writeRecords(file, records.first(i));
                // If the earlier records failed by themselves, that failure came first and is
                // kept; the lock violation is set only when they were all written.
                if (written.done()) written.failure = lockViolation(file);
                return written;
            }
        }
        return next().writeRecords(file, records);
    }

private:
    struct Held {
        ByteRange range;
        LockKind kind;
    };
    struct Opened {
        std::string name;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::vector<Held> locks;
    };

    // The end is exclusive: start 100 with length 50 ends at 150. Length 0 stands for a range
    // without end, here the largest offset.
    static std::int64_t endOf(ByteRange range) { return range.length == 0 ? INT64_MAX : range.start + range.length; }
    static bool within(ByteRange inner, ByteRange outer) {
        return inner.start >= outer.start && endOf(inner) <= endOf(outer);
    }
    static bool overlaps(ByteRange range, std::int64_t offset, std::int64_t count) {
        // Both ranges are half-open, so touching is no overlap: a lock from 10 of length 5 does
        // not meet an access at 15, but does meet one at 14. An access of no bytes overlaps
        // nothing.
        return count > 0 && range.start < offset + count && offset < endOf(range);
    }

    // Whether Windows would refuse `count` bytes at `offset` through `file`.
    bool refused(FileHandle file, std::int64_t offset, std::int64_t count, bool writing, const char* what) {
        const auto self = handles_.find(file);
        // A handle that was not opened through this object has no known file to compare, so its
        // access is passed on.
        if (self == handles_.end()) return false;
        // The handle's own entry is visited too, because its own shared lock also forbids it to
        // write.
        for (const auto& [other, opened] : handles_) {
            if (opened.device != self->second.device || opened.inode != self->second.inode) continue;
            for (const Held& held : opened.locks) {
                if (!overlaps(held.range, offset, count)) continue;
                const bool byOther = other != file;
                // A handle's own exclusive lock lets it read and write; its own shared lock lets
                // it read only.
                if ((held.kind == LockKind::exclusive && byOther) || (held.kind == LockKind::shared && writing)) {
                    refusals_.push_back(std::string(what) + " of " + std::to_string(count) + " bytes at " +
                                        std::to_string(offset) + " of " + self->second.name + " through handle " +
                                        std::to_string(file) + ", locked " +
                                        (held.kind == LockKind::exclusive ? "exclusively" : "shared") + " by " +
                                        (byOther ? "handle " + std::to_string(other) : std::string("itself")));
                    // The first conflict settles the call, so one refused access adds one entry
                    // even where several locks cover it.
                    return true;
                }
            }
        }
        return false;
    }

    // What Windows answers a call in a range that a lock keeps from it.
    FileFailure lockViolation(FileHandle file) const { return FileFailure::of(FailureKind::permission, nameOf(file)); }

    std::map<FileHandle, Opened> handles_;
    std::vector<std::string> refusals_;
    int locksTaken_ = 0;
};

// Twelve slots, of which 4 and 7 to 11 keep their default records, so the operations meet gaps as
// well as filled slots.
std::vector<PlanetRecord> planets() {
    std::vector<PlanetRecord> records(12);
    records[0] = makeGamePlanet("Home", 1);
    records[1] = makeWanderer("Alpha", 20);
    records[2] = makeWanderer("Beta", 30);
    records[3] = makeWanderer("Ghost", 40, 0);
    records[5] = makeGamePlanet("Rock", 5);
    records[6] = makeWanderer("Delta", 60);
    return records;
}

void layOut(const GameDirectory& dir, bool regenInLine) {
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets()));
    dir.writeFile("TWCFIG.DAT", configFileBytes(500));
    dir.writeText("NAMES.TXT", "Nova\r\nVega\r\nRigel\r\nDeneb\r\n");
    // Either one regen record for each of the twelve planet slots, or only seven, so that the two
    // files disagree in length.
    std::vector<RegenRecord> regens(regenInLine ? 12 : 7);
    for (std::size_t slot = 0; slot < regens.size(); ++slot) {
        // Neighbouring slots differ, so a record written to the wrong slot shows in the
        // comparison: slot 0 gets 300 and mode 1, slot 1 gets 301 and mode 2.
        regens[slot].oreAmount = static_cast<std::int32_t>(300 + slot);
        regens[slot].commodityMode = static_cast<std::int16_t>(1 + slot % 2);
    }
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(regens));
}

class MandatoryLocks : public ::testing::TestWithParam<bool> {};

TEST_P(MandatoryLocks, EveryOperationReadsAndWritesItsLockedBytesThroughTheLockingHandle) {
    for (const Operation* operation : allOperations()) {
        SCOPED_TRACE(operation->name);
        GameDirectory plain;
        layOut(plain, GetParam());
        // The same operation on an equal directory without the lock checks gives the expected
        // outcome. Both directories are new for each operation, so no operation sees what another
        // one changed.
        const RunResult expected = runOperation(plain, *operation);

        GameDirectory dir;
        layOut(dir, GetParam());
        MandatoryLockAccess locks(dir.access());
        const RunResult result = runOperation(dir, *operation, dir.files().through(locks));
        // Comparing with an empty list, rather than testing for emptiness, makes a failure print
        // each refusal's text.
        EXPECT_EQ(locks.refusals(), std::vector<std::string>());
        EXPECT_GT(locks.locksTaken(), 0);
        EXPECT_EQ(result.status, expected.status);
        EXPECT_EQ(result.problems, expected.problems);
        EXPECT_EQ(result.files.planets, expected.files.planets);
        EXPECT_EQ(result.files.regen, expected.files.regen);
        EXPECT_EQ(result.files.backup, expected.files.backup);
        EXPECT_EQ(result.files.report, expected.files.report);
    }
}

// The record journal under the same locks: a move that journals a record
// (the wanderer of slot 47 crosses a page of TWPLAN.DAT), and a start that
// repairs what a killed run's journal holds, marks the journal and removes
// it.
TEST(MandatoryLocksOfTheJournal, TheJournalIsWrittenAndUsedThroughTheLockingHandles) {
    GameDirectory dir;
    std::vector<PlanetRecord> records(60);
    // Slot 47 starts at 47 * 172 = 8084, so the page boundary at 8192 falls 108 bytes into the
    // record.
    records[47] = makeWanderer("Torn", 3);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(records));
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(60)));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    {
        MandatoryLockAccess locks(dir.access());
        Random random(7);
        const MoveTally moved = moveAllWanderers(dir.files().through(locks), random);
        EXPECT_TRUE(moved.passDone) << moved.result.problem;
        EXPECT_EQ(locks.refusals(), std::vector<std::string>());
    }

    // What a run killed in the middle of a record's write leaves.
    const FileHandle planets = handleOf(dir.access().open("TWPLAN.DAT", OpenMode::readWrite));
    Bytes before(kPlanetRecordSize);
    ASSERT_TRUE(readFully(dir.access(), planets, before.data(), before.size(), 47 * 172));
    Bytes after = before;
    // Flipping all bits makes both bytes surely differ from the old record. Byte 100 lies before
    // the tear at 108 and byte 130 after it, so each half has a change of its own.
    after[100] ^= 0xFF;
    after[130] ^= 0xFF;
    {
        RecordJournal journal(dir.access());
        journal.add(JournalTarget::planetFile, 47 * 172, before.data(), after.data(), after.size());
        // The journal must be committed before the record is touched: it then holds the old and
        // new bytes from which a torn record can be repaired.
        ASSERT_TRUE(journal.commit(JournalFiles{planets, "TWPLAN.DAT", kNoFile, ""}));
        // Writes just the first 108 bytes, up to the page boundary: byte 100 is new on disk while
        // byte 130 is still old.
        ASSERT_TRUE(writeFully(dir.access(), planets, after.data(), 108, 47 * 172));
    }
    EXPECT_TRUE(dir.access().close(planets));
    MandatoryLockAccess locks(dir.access());
    // Opening the store is the start that does the repair; no other operation runs before the
    // notices are taken.
    PlanetStore store(dir.files().through(locks));
    ASSERT_TRUE(store.isOpen());
    const std::vector<StoreNotice> notices = store.takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, NoticeKind::recordsRepaired);
    EXPECT_EQ(locks.refusals(), std::vector<std::string>());
    const Bytes file = dir.readFile("TWPLAN.DAT");
    // Byte 130 was never written by the torn write, so the new record can be whole here only if
    // the repair completed it from the journal.
    EXPECT_EQ(Bytes(file.begin() + 47 * 172, file.begin() + 47 * 172 + 140), after);
}

INSTANTIATE_TEST_SUITE_P(RegenFile, MandatoryLocks, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "InLine" : "Rebuilt"; });

}  // namespace
