#pragma once
// PlanetStore: TWPLAN.DAT and ZORVELIX.DAT opened together, record k of one
// paired with record k of the other.
//
// The files belong to a live game, so the store keeps no copy of them: every
// operation reads what it needs from the files as they are at that moment,
// under a lock on TWPLAN.DAT (which stands for ZORVELIX.DAT and KESTRUM.RPT as
// well), and writes only the bytes that it changes, onto the bytes on file
// under that same lock:
//
// - reads (a pair, the searches) take a shared lock on what they read;
// - a one-record change takes an exclusive lock on that record;
// - a pass over all records (the move, the revive, the count, the report)
//   takes the lock on the whole file, exclusive when it writes.
//
// No lock is held between operations. A lock not had within the store's
// wait answers `StoreStatus::busy` and changes nothing. Every failure comes
// back in the result that tells of it, with what the store knows of it
// (store/store_status.h). Before each
// operation the store makes sure that it works on the files that stand under
// the names now (another program may have replaced them) and that
// ZORVELIX.DAT is in line with TWPLAN.DAT. TWPLAN.DAT's length never
// changes: a slot that is no longer in the file is not written
// (`StoreStatus::slotGone`).
//
// Writes that a kill could cut in two are journalled first
// (store/record_journal.h). Before its first operation, under the lock of the
// whole file, a store completes the records that a killed run left cut in
// two, and says so in a notice.
//
// A store made for one pass (StorePreparation::underFirstLock, the move)
// does all of this once, under that pass's own lock.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"
#include "store/file_lock.h"
#include "store/game_files.h"
#include "store/record_journal.h"
#include "store/records.h"
#include "store/regen_file.h"
#include "store/store_notice.h"
#include "store/store_status.h"

namespace orbitrant {

enum class Direction { forward, backward };

// What an operation does with the files.
enum class StoreUse {
    change,  // reads and writes: TWPLAN.DAT opened for writing, ZORVELIX.DAT kept in line
    read,    // only reads the planets (the count, the report): TWPLAN.DAT opened
             // for reading alone, ZORVELIX.DAT neither opened nor rebuilt
};

// When a store makes sure of ZORVELIX.DAT and looks for what killed runs
// left half written.
enum class StorePreparation {
    atOnce,          // at construction, when the files are free then (it does not
                     // wait), so that the store opens ready; and again, as far as
                     // needed, under each operation's lock
    underFirstLock,  // under the lock of the store's first operation alone: for a
                     // store that runs one pass at once, which needs nothing before
};

// Which planets carrying the creator marker a search or a pass takes.
enum class WandererFilter {
    existing,         // active byte nonzero
    destroyedToo,     // existing and destroyed alike
};

// Whether a pass over the wanderers reads their settings too.
enum class RegenReading {
    skipped,  // the planets alone: the settings given are the built-in defaults
    read,     // each planet's settings record as well
};

// What a change function decided on the pair it was given.
enum class ChangeVerdict {
    apply,    // write what it changed
    decline,  // the record is not what the change was meant for: write nothing
};

class RecordSession;

// A pair's bytes as they lie in the files: the 140 bytes of the planet
// record and the 30 of its settings.
struct PairImage {
    std::array<std::uint8_t, kPlanetRecordSize> planet{};
    std::array<std::uint8_t, kRegenRecordSize> regen{};

    PairImage() = default;
    explicit PairImage(const RecordPair& pair);
    RecordPair decode() const;
};

// Changed bytes of records waiting to be written to one file, each record's
// as one write, noted in the journal as they are collected when a kill could
// cut them.
class PendingWrites {
public:
    // Room for `records` records of `recordSize` bytes: the bytes are never
    // moved once collected, so the writes may point at them.
    PendingWrites(std::size_t records, std::size_t recordSize);

    // Collects the bytes from the first to the last in which `after` differs
    // from `before` (`size` bytes each, the record at `recordOffset`); nothing
    // when they are equal.
    void add(const std::uint8_t* before, const std::uint8_t* after, std::size_t size, std::int64_t recordOffset,
             RecordJournal& journal, JournalTarget target);
    bool full() const { return writes_.size() == writes_.capacity(); }
    std::span<const RecordWrite> writes() const { return writes_; }
    void clear();

private:
    std::vector<RecordWrite> writes_;
    std::vector<std::uint8_t> bytes_;
};

class PlanetStore {
public:
    // Opens both files of `files` and brings ZORVELIX.DAT into line with
    // TWPLAN.DAT (`preparation` says when). A store for StoreUse::read opens
    // TWPLAN.DAT alone, for reading, so that a planet file the user may only
    // read is still counted and reported; its passes take shared locks and
    // read no settings. Every operation waits for its lock as `files` says.
    explicit PlanetStore(const GameFiles& files, StoreUse use = StoreUse::change,
                         StorePreparation preparation = StorePreparation::atOnce);
    ~PlanetStore();
    PlanetStore(const PlanetStore&) = delete;
    PlanetStore& operator=(const PlanetStore&) = delete;

    // The game's files that the store works on.
    const GameFiles& files() const { return files_; }

    // Whether the store opened (for StorePreparation::underFirstLock: its
    // planet file; the rest is said by the first operation).
    bool isOpen() const { return !openFailure_; }
    // Why the store did not open; none when it did.
    const std::optional<StoreFailure>& openFailure() const { return openFailure_; }
    // The same as a status: done when it opened.
    StoreStatus openStatus() const { return openFailure_ ? openFailure_->status : StoreStatus::done; }

    // What the store did on its own since the last call (a rebuilt
    // ZORVELIX.DAT, records repaired), for the operator; the notices are
    // handed over once.
    std::vector<StoreNotice> takeNotices();

    // The number of whole records in TWPLAN.DAT as it is now (records beyond
    // slot 32766 not counted).
    StoreResult<Slot> planetCount();
    // Record `slot` of both files.
    StoreResult<RecordPair> readPair(Slot slot);
    // The first slot from `start` in `direction` whose planet carries the
    // creator marker (and, for `existing`, is not destroyed); none when no
    // slot from `start` passes. Slot 0 takes part in a backward search.
    StoreResult<std::optional<Slot>> findWanderer(Slot start, Direction direction, WandererFilter filter);
    // The lowest slot from `from` (at least 1) whose planet's active byte is
    // 0, whoever created it; none when there is no such slot.
    StoreResult<std::optional<Slot>> firstFreeSlot(Slot from = 1);

    // Reads record `slot` of both files under an exclusive lock on it, lets
    // `change` alter the pair, and writes the bytes that it changed: the
    // settings record first, then the planet record, each as one write.
    StoreResult<ChangeVerdict> changePair(Slot slot, const std::function<ChangeVerdict(RecordPair&)>& change);
    // Writes `pair` into the lowest free slot from `from` that is still free
    // when it is written (checked under the lock); the slot, or none when no
    // free slot is left.
    StoreResult<std::optional<Slot>> plant(const RecordPair& pair, Slot from = 1);

    // Runs `work` with both files under the lock of the whole of TWPLAN.DAT.
    // An exclusive pass runs with the ending signals held, so that it is
    // either not begun or finished. What it changed is written when it
    // returns (the journal first); then, when `work` and the writes were
    // done, `onceWritten` runs under the same lock, given TWPLAN.DAT's status
    // as the pass found it, while the data files go to the disk; then the
    // data files are synced and the journal ends. An exclusive pass makes
    // sure, once the lock is given back, that the name TWPLAN.DAT still leads
    // to the file it wrote (planetFileReplaced when it does not). The result
    // is `work`'s unless a write, a sync or that check failed.
    StoreResult<> withAllRecords(LockKind kind, const std::function<StoreResult<>(RecordSession&)>& work,
                                 const std::function<void(const FileStatus&)>& onceWritten = {});

private:
    friend class RecordSession;

    // Takes the lock and makes sure of the files: both are the ones under
    // their names now, and ZORVELIX.DAT is in line (rebuilt under the whole
    // file's exclusive lock when it is not). TWPLAN.DAT's status as found
    // under the lock.
    StoreResult<FileStatus> lock(FileLock& held, LockKind kind, ByteRange range);
    StoreResult<FileStatus> lockUntil(FileLock& held, LockKind kind, ByteRange range, Clock::TimePoint deadline);
    StoreResult<> openPlanetFile();
    // Locks record `slot` and makes sure that it is in TWPLAN.DAT.
    StoreResult<> lockRecord(FileLock& held, LockKind kind, Slot slot);
    // Reads record `slot` of both files.
    StoreResult<> readImage(Slot slot, PairImage& image);
    // The files as the journal knows them.
    JournalFiles journalFiles() const { return JournalFiles{planetFd_, planetName_, regen_.fd(), regen_.name()}; }
    // Completes what killed runs left half written (under the whole file's
    // exclusive lock), and says which journals it left and why.
    void repairLeftovers();
    // A failure of the store, as the texts need it.
    StoreFailure failure(StoreStatus status, std::optional<FileFailure> cause = std::nullopt) const;
    // A failed write of `file`: slotGone when the record lay beyond the end
    // of the file, else writeFailed with the cause, said of `file`.
    StoreFailure writeFailure(const FileFailure& cause, std::string_view file) const;
    // Writes the journal's new entries; writeFailed when it cannot (the
    // failure noted as nothing written when `nothingWrittenYet`).
    StoreResult<> commitJournal(bool nothingWrittenYet);
    // The journal of what may tear, then the settings records, then the
    // planet records, each as one write; nothing more after a failure.
    // `wrote` becomes true once a record is written (it tells a journal's
    // failure before any record from one after).
    StoreResult<> writeJournalled(PendingWrites& regens, PendingWrites& planets, bool& wrote);
    // Ends the journal of an operation (its writes failed or not), with a
    // notice of what was put back; writeFailed, naming the data file, when
    // the writes did not fail but could not be made durable.
    StoreResult<> finishJournal(bool writesFailed);
    void noteRepair(const RepairTally& tally);
    // A journal that a start leaves for the operator, and why.
    void noteJournalLeft(const std::string& name, const LeftoverRepair& repair);
    // Whether the name TWPLAN.DAT still leads to the file written.
    StoreResult<> confirmPlanetFile();
    // Scans the planet records of [first, last) in `direction`, in pieces;
    // the first slot whose image passes `test`, or none.
    StoreResult<std::optional<Slot>> scan(Slot first, Slot last, Direction direction,
                                          const std::function<bool(const std::uint8_t*)>& test);

    GameFiles files_;
    std::optional<StoreFailure> openFailure_;
    StoreUse use_ = StoreUse::change;
    std::vector<StoreNotice> notices_;
    std::string planetName_;  // TWPLAN.DAT as found in the directory
    FileHandle planetFd_ = kNoFile;
    RegenFile regen_;
    std::vector<std::uint8_t> buffer_;  // pieces of the files during one operation
    RecordJournal journal_;
    // What the store knows of journals that killed runs left.
    enum class Leftovers {
        unknown,  // not looked for yet
        none,
        due,      // some are there: repaired under the whole file's exclusive lock
    };
    Leftovers leftovers_ = Leftovers::unknown;
};

// Both files during one pass under the whole file's lock. What it reads
// stands for the files as long as the pass lasts, since no other writer that
// honours the lock can change them meanwhile.
class RecordSession {
public:
    Slot slotCount() const { return slots_; }
    // TWPLAN.DAT as it was when the pass began.
    const FileStatus& planetFile() const { return planetFile_; }

    // Calls `visit` for each slot from 1 whose planet carries the creator
    // marker, in slot order, with the pair as on file (the settings record
    // only when `regen` is read; otherwise it holds the built-in defaults).
    StoreResult<> forEachWanderer(WandererFilter filter, RegenReading regen,
                                  const std::function<void(Slot, const RecordPair&)>& visit);
    // Writes the bytes in which `after` differs from `before`, the pair as
    // read in this pass: one write per record, collected and made in
    // batches. Nothing is written when nothing differs; a settings record
    // equal to `before`'s is not even encoded, and while `slot` is visited
    // its planet record is compared with the bytes on file.
    StoreResult<> change(Slot slot, const RecordPair& before, const RecordPair& after);
    // Writes what is collected (settings records first); the pass does so
    // at its end in any case.
    StoreResult<> flush();

private:
    friend class PlanetStore;
    RecordSession(PlanetStore& store, const FileStatus& planetFile);

    // The first failure of the pass, or done.
    StoreResult<> soFar() const;

    PlanetStore& store_;
    FileStatus planetFile_;
    Slot slots_;
    PendingWrites planets_;
    PendingWrites regens_;
    std::optional<StoreFailure> firstFailure_;
    bool wroteRecords_ = false;  // a record of the pass was written
    // The slot that forEachWanderer visits, and its planet record's bytes
    // as read.
    Slot visited_ = -1;
    const std::uint8_t* visitedImage_ = nullptr;
};

}  // namespace orbitrant
