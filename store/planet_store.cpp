#include "store/planet_store.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/signal_hold.h"
#include "platform/system_reason.h"

namespace orbitrant {

namespace {

constexpr const char* kPlanetFileName = "TWPLAN.DAT";

// Slots read at a time by the scans and passes.
constexpr Slot kPieceSlots = 1024;
// Records written at a time by a pass: all of them, so that the journal of
// the writes that can tear is written and synced once.
constexpr std::size_t kBatchRecords = kMaxSlots;

std::int64_t planetOffset(Slot slot) { return static_cast<std::int64_t>(slot) * static_cast<std::int64_t>(kPlanetFileRecordSize); }
std::int64_t regenOffset(Slot slot) { return static_cast<std::int64_t>(slot) * static_cast<std::int64_t>(kRegenRecordSize); }

// The lock of one record: its 172 bytes, the game's tail included.
ByteRange recordRange(Slot slot) { return {planetOffset(slot), static_cast<std::int64_t>(kPlanetFileRecordSize)}; }

// The lock of the records from `first` to the end of the file (forward) or
// of the records up to and including `last` (backward).
ByteRange fromSlot(Slot first) { return {planetOffset(first), 0}; }
ByteRange throughSlot(Slot last) { return {0, planetOffset(last + 1)}; }

// The bytes from the first to the last in which two images differ: one
// write covers them. None when the images are equal. Compared eight bytes
// at a time where they can be.
struct ChangedBytes {
    std::size_t first;
    std::size_t length;
};
std::uint64_t word(const std::uint8_t* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
std::optional<ChangedBytes> changedBytes(const std::uint8_t* before, const std::uint8_t* after, std::size_t size) {
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    std::size_t first = 0;
    while (first + kWord <= size && word(before + first) == word(after + first)) first += kWord;
    while (first < size && before[first] == after[first]) ++first;
    if (first == size) return std::nullopt;
    std::size_t end = size;
    while (end - first >= kWord && word(before + end - kWord) == word(after + end - kWord)) end -= kWord;
    while (before[end - 1] == after[end - 1]) --end;
    return ChangedBytes{first, end - first};
}

}  // namespace

PlanetStore::PlanetStore(const GameFiles& files, StoreUse use, StorePreparation preparation)
    : files_(files), use_(use), regen_(files.access()), journal_(files.access()) {
    if (const StoreResult<> opened = openPlanetFile(); !opened) {
        openFailure_ = opened.failure();
        return;
    }
    // The first operation's lock looks for journals left and makes sure of
    // ZORVELIX.DAT.
    if (preparation == StorePreparation::underFirstLock) return;
    leftovers_ = journalsLeft(files_.access()).empty() ? Leftovers::none : Leftovers::due;
    // Taking a lock makes sure of both files, and the construction brings
    // ZORVELIX.DAT into line at once when the files are free. When they are
    // not, it does not wait: every operation takes its lock and makes sure of
    // the files in any case, and waits there, with its box on the screen.
    FileLock held;
    const StoreResult<FileStatus> prepared =
        lockUntil(held, LockKind::shared, ByteRange::wholeFile(), files_.clock().now());
    if (!prepared && prepared.status() != StoreStatus::busy) openFailure_ = prepared.failure();
}

PlanetStore::~PlanetStore() {
    if (planetFd_ >= 0) (void)files_.access().close(planetFd_);
}

StoreFailure PlanetStore::failure(StoreStatus status, std::optional<FileFailure> cause) const {
    StoreFailure failed;
    failed.status = status;
    if (!planetName_.empty()) failed.planetFile = planetName_;
    failed.cause = std::move(cause);
    failed.lockWait = files_.lockWait();
    return failed;
}

StoreResult<> PlanetStore::openPlanetFile() {
    FileAccess& files = files_.access();
    const bool knownName = !planetName_.empty();
    if (!knownName) planetName_ = resolveFileName(files, kPlanetFileName);
    const OpenMode mode = use_ == StoreUse::read ? OpenMode::read : OpenMode::readWrite;
    FileResult<FileHandle> fd = openRegularFile(files, planetName_, mode);
    if (!fd && fd.failure().is(FailureKind::notFound) && knownName) {
        // Gone, or there under another letter case now.
        planetName_ = resolveFileName(files, kPlanetFileName);
        fd = openRegularFile(files, planetName_, mode);
    }
    if (!fd) {
        const FileFailure& cause = fd.failure();
        if (cause.is(FailureKind::notFound)) {
            // A link under the name that leads nowhere is there to the
            // operator's eye: it is said with the name it leads to.
            const FileResult<FileStatus> entry = files.statusOfEntry(planetName_);
            if (!entry || entry->kind != FileKind::symbolicLink) return failure(StoreStatus::planetFileMissing, cause);
            const FileResult<std::string> target = files.followLinks(planetName_);
            return failure(StoreStatus::planetFileUnreadable, target ? cause.namedAs(*target) : target.failure());
        }
        if (mode == OpenMode::readWrite && (cause.is(FailureKind::permission) || cause.is(FailureKind::notPermitted) ||
                                            cause.is(FailureKind::readOnly))) {
            // Readable but not writable: no change can be made. "Read-only"
            // only for a read-only file or file system; anything else is the
            // system's refusal, said with its reason.
            const FileResult<FileHandle> readable = openRegularFile(files, planetName_, OpenMode::read);
            if (readable) {
                const FileResult<FileStatus> status = files.status(*readable);
                (void)files.close(*readable);
                const bool readOnly = cause.is(FailureKind::readOnly) || (status && status->readOnly);
                return failure(readOnly ? StoreStatus::planetFileReadOnly : StoreStatus::planetFileNotWritable, cause);
            }
        }
        return failure(StoreStatus::planetFileUnreadable, cause);
    }
    if (planetFd_ >= 0) (void)files.close(planetFd_);
    planetFd_ = *fd;
    return {};
}

StoreResult<FileStatus> PlanetStore::lock(FileLock& held, LockKind kind, ByteRange range) {
    // A store that did not open answers every operation with the reason.
    if (openFailure_) return *openFailure_;
    return lockUntil(held, kind, range, files_.clock().now() + files_.lockWait());
}

StoreResult<FileStatus> PlanetStore::lockUntil(FileLock& held, LockKind kind, ByteRange range,
                                               Clock::TimePoint deadline) {
    FileAccess& files = files_.access();
    // Files that change under every attempt (replaced again and again, or
    // resized again and again) count as busy.
    constexpr int kAttempts = 8;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const FileResult<> locked = held.acquireUntil(files, files_.clock(), planetFd_, kind, range, deadline,
                                                      LockWatch{files_.lockObserver(), planetName_});
        if (!locked) {
            const bool waitedOut = locked.failure().is(FailureKind::heldByAnother);
            return failure(waitedOut ? StoreStatus::busy : StoreStatus::lockFailed, locked.failure());
        }
        // The lock belongs to the file this store opened. If another program
        // has put a new file under the name since, the lock guards nothing:
        // open the new one and lock again.
        const FileResult<FileStatus> named = files.statusOf(planetName_);
        const FileResult<FileStatus> opened = files.status(planetFd_);
        if (!named || !opened || !named->sameFileAs(*opened)) {
            held.release();
            const StoreResult<> reopened = openPlanetFile();
            if (!reopened) return reopened.failure();
            continue;
        }
        // A reading store reads no settings.
        if (use_ == StoreUse::read) return *opened;
        const Slot slots = slotsIn(opened->size);
        // ZORVELIX.DAT's failures are said as its own, under its name.
        const auto notReady = [&](const FileFailure& cause) {
            return failure(StoreStatus::regenFileNotReady, cause.namedAs(regen_.name()));
        };
        const FileResult<RegenFile::State> regen = regen_.check(slots);
        if (!regen) return notReady(regen.failure());
        if (*regen == RegenFile::State::inLine && leftovers_ == Leftovers::none) return *opened;
        const bool wholeFileExclusive = kind == LockKind::exclusive && range.start == 0 && range.length == 0;
        if (wholeFileExclusive) {
            // What a killed run left half written is mended first, in the
            // settings file that it wrote.
            if (leftovers_ != Leftovers::none) repairLeftovers();
            if (*regen == RegenFile::State::inLine) return *opened;
            // A rebuild's failures name the file they were on: a temporary
            // file, ZORVELIX.BAK or the settings file itself.
            const FileResult<RegenFile::State> rebuilt = regen_.rebuild(slots, *opened);
            if (!rebuilt) return failure(StoreStatus::regenFileNotReady, rebuilt.failure());
            // Not in line after all: another program changed it meanwhile.
            if (*rebuilt != RegenFile::State::inLine) return failure(StoreStatus::regenFileNotReady);
            if (const std::optional<RegenRebuilt> done = regen_.takeRebuilt()) {
                notices_.push_back(StoreNotice{NoticeKind::regenRebuilt, rebuildNotice(*done)});
            }
            return *opened;
        }
        if (leftovers_ == Leftovers::unknown) {
            leftovers_ = journalsLeft(files).empty() ? Leftovers::none : Leftovers::due;
            if (*regen == RegenFile::State::inLine && leftovers_ == Leftovers::none) return *opened;
        }
        // A repair and a rebuild need the whole file to themselves: take that
        // lock, which does them, then come back for the lock asked for.
        held.release();
        FileLock whole;
        const StoreResult<FileStatus> rebuilt = lockUntil(whole, LockKind::exclusive, ByteRange::wholeFile(), deadline);
        if (!rebuilt) return rebuilt;
    }
    held.release();
    return failure(StoreStatus::busy);
}

std::vector<StoreNotice> PlanetStore::takeNotices() {
    std::vector<StoreNotice> taken;
    taken.swap(notices_);
    return taken;
}

void PlanetStore::repairLeftovers() {
    RepairTally total;
    std::vector<std::pair<std::string, LeftoverRepair>> left;
    for (const std::string& name : journalsLeft(files_.access())) {
        LeftoverRepair repair = repairLeftoverJournal(files_.access(), name, journalFiles());
        total.completed += repair.tally.completed;
        total.putBack += repair.tally.putBack;
        if (repair.refusal || repair.tally.unfinished) left.emplace_back(name, std::move(repair));
    }
    leftovers_ = Leftovers::none;
    noteRepair(total);
    for (const auto& [name, repair] : left) noteJournalLeft(name, repair);
}

void PlanetStore::noteJournalLeft(const std::string& name, const LeftoverRepair& repair) {
    if (const std::optional<FileFailure>& unfinished = repair.tally.unfinished) {
        notices_.push_back(StoreNotice{NoticeKind::journalLeft,
                                       unfinished->file + ": " + systemReason(*unfinished) +
                                           "; a record that an interrupted run left half written is not repaired (" +
                                           name + " is kept for the next start)."});
        return;
    }
    std::string reason;
    switch (*repair.refusal) {
        case JournalRefusal::symbolicLink: reason = "a symbolic link"; break;
        case JournalRefusal::notRegular: reason = "not a regular file"; break;
        case JournalRefusal::otherOwner: reason = "made by another account"; break;
        case JournalRefusal::writableByOthers: reason = "writable by other accounts"; break;
        case JournalRefusal::unreadable:
            reason = systemReason(repair.unreadable.value_or(FileFailure::of(FailureKind::io, name)));
            break;
        case JournalRefusal::damaged: reason = "damaged"; break;
        case JournalRefusal::earlierVersion: reason = "written by an earlier version of Orbitrant"; break;
    }
    notices_.push_back(StoreNotice{NoticeKind::journalLeft,
                                   name + ": " + reason +
                                       "; not used as a record journal, left where it is (see the README)."});
}

void PlanetStore::noteRepair(const RepairTally& tally) {
    const int repaired = tally.completed + tally.putBack;
    if (repaired == 0) return;
    std::string text = "Repaired " + std::to_string(repaired) + (repaired == 1 ? " record that " : " records that ");
    text += tally.putBack == 0 ? "an interrupted run left half written" : "a failed write left half written";
    // Formatted from one literal: short literals pieced together end up as
    // instruction operands, where a scan of the program's strings finds
    // fragments of words.
    char counts[64];
    std::snprintf(counts, sizeof counts, " (%d completed, %d put back).", tally.completed, tally.putBack);
    text += counts;
    notices_.push_back(StoreNotice{NoticeKind::recordsRepaired, text});
}

StoreFailure PlanetStore::writeFailure(const FileFailure& cause, std::string_view file) const {
    if (cause.is(FailureKind::pastEnd)) return failure(StoreStatus::slotGone, cause);
    return failure(StoreStatus::writeFailed, cause.namedAs(std::string(file)));
}

StoreResult<> PlanetStore::commitJournal(bool nothingWrittenYet) {
    const FileResult<> committed = journal_.commit(journalFiles());
    if (committed) return {};
    StoreFailure failed = failure(StoreStatus::writeFailed, committed.failure());
    failed.nothingWritten = nothingWrittenYet;
    return failed;
}

StoreResult<> PlanetStore::finishJournal(bool writesFailed) {
    const RepairTally tally = journal_.finish(writesFailed, journalFiles());
    noteRepair(tally);
    // After a failed write, that failure is the one said.
    if (writesFailed || !tally.unfinished) return {};
    return failure(StoreStatus::writeFailed, tally.unfinished);
}

StoreResult<> PlanetStore::confirmPlanetFile() {
    const FileResult<FileStatus> named = files_.access().statusOf(planetName_);
    if (!named && !named.failure().is(FailureKind::notFound)) return failure(StoreStatus::readFailed, named.failure());
    const FileResult<FileStatus> opened = files_.access().status(planetFd_);
    if (!opened) return failure(StoreStatus::readFailed, opened.failure());
    if (named && named->sameFileAs(*opened)) return {};
    return failure(StoreStatus::planetFileReplaced);
}

StoreResult<Slot> PlanetStore::planetCount() {
    if (openFailure_) return *openFailure_;
    const FileResult<FileStatus> opened = files_.access().status(planetFd_);
    if (!opened) return failure(StoreStatus::readFailed, opened.failure());
    return slotsIn(opened->size);
}

StoreResult<> PlanetStore::lockRecord(FileLock& held, LockKind kind, Slot slot) {
    if (slot < 0) return failure(StoreStatus::slotGone);
    const StoreResult<FileStatus> locked = lock(held, kind, recordRange(slot));
    if (!locked) return locked.failure();
    if (slot < slotsIn(locked->size)) return {};
    return failure(StoreStatus::slotGone);
}

StoreResult<> PlanetStore::readImage(Slot slot, PairImage& image) {
    FileResult<> read =
        readFully(files_.access(), planetFd_, image.planet.data(), image.planet.size(), planetOffset(slot));
    if (read) read = readFully(files_.access(), regen_.fd(), image.regen.data(), image.regen.size(), regenOffset(slot));
    if (!read) return failure(StoreStatus::readFailed, read.failure());
    return {};
}

StoreResult<RecordPair> PlanetStore::readPair(Slot slot) {
    FileLock held;
    PairImage image;
    StoreResult<> status = lockRecord(held, LockKind::shared, slot);
    if (status) status = readImage(slot, image);
    if (!status) return std::move(status).failure();
    return image.decode();
}

StoreResult<std::optional<Slot>> PlanetStore::scan(Slot first, Slot last, Direction direction,
                                                   const std::function<bool(const std::uint8_t*)>& test) {
    buffer_.resize(static_cast<std::size_t>(std::min(kPieceSlots, last - first)) * kPlanetFileRecordSize);
    // Pieces in the direction of the scan: [pieceFirst, pieceFirst + count).
    Slot done = 0;
    const Slot total = last - first;
    while (done < total) {
        const Slot count = std::min(kPieceSlots, total - done);
        const Slot pieceFirst = direction == Direction::forward ? first + done : last - done - count;
        // The last record of a piece needs only its first 140 bytes.
        const std::size_t bytes = static_cast<std::size_t>(count - 1) * kPlanetFileRecordSize + kPlanetRecordSize;
        const FileResult<> read = readFully(files_.access(), planetFd_, buffer_.data(), bytes, planetOffset(pieceFirst));
        if (!read) return failure(StoreStatus::readFailed, read.failure());
        for (Slot i = 0; i < count; ++i) {
            const Slot index = direction == Direction::forward ? i : count - 1 - i;
            if (test(buffer_.data() + static_cast<std::size_t>(index) * kPlanetFileRecordSize)) {
                return std::optional<Slot>(pieceFirst + index);
            }
        }
        done += count;
    }
    return std::optional<Slot>();
}

StoreResult<std::optional<Slot>> PlanetStore::findWanderer(Slot start, Direction direction, WandererFilter filter) {
    const auto passes = [filter](const std::uint8_t* image) {
        return imageCarriesMarker(image) && (filter == WandererFilter::destroyedToo || image[kActiveOffset] != 0);
    };
    // A forward search from below 0 starts at 0; a backward one finds
    // nothing, and one from beyond the last possible slot starts there.
    if (direction == Direction::forward) start = std::max<Slot>(start, 0);
    if (start < 0) return std::optional<Slot>();
    if (direction == Direction::backward) start = std::min<Slot>(start, kMaxSlots - 1);
    FileLock held;
    const StoreResult<FileStatus> locked =
        lock(held, LockKind::shared, direction == Direction::forward ? fromSlot(start) : throughSlot(start));
    if (!locked) return locked.failure();
    const Slot slots = slotsIn(locked->size);
    if (direction == Direction::forward) {
        if (start >= slots) return std::optional<Slot>();
        return scan(start, slots, direction, passes);
    }
    return scan(0, std::min(start + 1, slots), direction, passes);
}

StoreResult<std::optional<Slot>> PlanetStore::firstFreeSlot(Slot from) {
    from = std::max<Slot>(from, 1);
    FileLock held;
    const StoreResult<FileStatus> locked = lock(held, LockKind::shared, fromSlot(from));
    if (!locked) return locked.failure();
    const Slot slots = slotsIn(locked->size);
    if (from >= slots) return std::optional<Slot>();
    return scan(from, slots, Direction::forward, [](const std::uint8_t* image) { return image[kActiveOffset] == 0; });
}

StoreResult<> PlanetStore::writeJournalled(PendingWrites& regens, PendingWrites& planets, bool& wrote) {
    const auto writeOut = [&](FileHandle fd, PendingWrites& pending, std::string_view file) -> StoreResult<> {
        if (pending.writes().empty()) return {};
        const RecordsWritten written = files_.access().writeRecords(fd, pending.writes());
        if (written.count > 0) wrote = true;
        pending.clear();
        if (!written.done()) return writeFailure(*written.failure, file);
        return {};
    };
    StoreResult<> status = commitJournal(!wrote);
    if (status) status = writeOut(regen_.fd(), regens, kRegenFileName);
    if (status) status = writeOut(planetFd_, planets, planetName_);
    regens.clear();
    planets.clear();
    return status;
}

StoreResult<ChangeVerdict> PlanetStore::changePair(Slot slot,
                                                   const std::function<ChangeVerdict(RecordPair&)>& change) {
    FileLock held;
    PairImage before;
    StoreResult<> status = lockRecord(held, LockKind::exclusive, slot);
    if (status) status = readImage(slot, before);
    if (!status) return std::move(status).failure();
    RecordPair pair = before.decode();
    if (change(pair) == ChangeVerdict::decline) return ChangeVerdict::decline;

    const PairImage after(pair);
    const SignalHold hold;
    PendingWrites regens(1, kRegenRecordSize);
    PendingWrites planets(1, kPlanetRecordSize);
    regens.add(before.regen.data(), after.regen.data(), kRegenRecordSize, regenOffset(slot), journal_,
               JournalTarget::regenFile);
    planets.add(before.planet.data(), after.planet.data(), kPlanetRecordSize, planetOffset(slot), journal_,
                JournalTarget::planetFile);
    bool wrote = false;
    status = writeJournalled(regens, planets, wrote);
    const StoreResult<> finished = finishJournal(!status);
    if (status) status = finished;
    if (!status) return std::move(status).failure();
    return ChangeVerdict::apply;
}

StoreResult<std::optional<Slot>> PlanetStore::plant(const RecordPair& pair, Slot from) {
    for (;;) {
        const StoreResult<std::optional<Slot>> free = firstFreeSlot(from);
        if (!free.ok() || !free->has_value()) return free;
        const Slot slot = **free;
        const StoreResult<ChangeVerdict> planted = changePair(slot, [&](RecordPair& onFile) {
            if (onFile.planet.active != 0) return ChangeVerdict::decline;  // taken since the search
            onFile = pair;
            return ChangeVerdict::apply;
        });
        if (!planted) return planted.failure();
        if (*planted == ChangeVerdict::apply) return std::optional<Slot>(slot);
        from = slot + 1;
    }
}

StoreResult<> PlanetStore::withAllRecords(LockKind kind, const std::function<StoreResult<>(RecordSession&)>& work,
                                          const std::function<void(const FileStatus&)>& onceWritten) {
    FileLock held;
    const StoreResult<FileStatus> before = lock(held, kind, ByteRange::wholeFile());
    if (!before) return before.failure();
    std::optional<SignalHold> hold;
    if (kind == LockKind::exclusive) hold.emplace();
    RecordSession session(*this, *before);
    const StoreResult<> worked = work(session);
    const StoreResult<> flushed = session.flush();
    // The records go to the disk while what follows them runs; the
    // journal's end waits for them.
    if (flushed) journal_.startSync(journalFiles());
    // Another program that ignores the lock may have shortened the file
    // meanwhile; writes beyond its new end were refused, but the pass did not
    // reach every record.
    StoreResult<> whole;
    if (kind == LockKind::exclusive) {
        const FileResult<FileStatus> after = files_.access().status(planetFd_);
        if (!after || after->size < before->size) whole = failure(StoreStatus::slotGone);
    }
    if (worked && flushed && whole && onceWritten) onceWritten(*before);
    const StoreResult<> finished = finishJournal(!flushed);
    if (!flushed) return flushed;
    if (!finished) return finished;
    if (!whole) return whole;
    if (kind == LockKind::shared) return worked;
    // Or it may have put another file under the name: what was written went
    // into the file that it replaced. Looked at once the lock is given back,
    // so that a rename at any moment while the lock was held is seen.
    held.release();
    const StoreResult<> named = confirmPlanetFile();
    if (!named) return named;
    return worked;
}

RecordSession::RecordSession(PlanetStore& store, const FileStatus& planetFile)
    : store_(store),
      planetFile_(planetFile),
      slots_(slotsIn(planetFile.size)),
      planets_(std::min(kBatchRecords, static_cast<std::size_t>(slots_)), kPlanetRecordSize),
      regens_(std::min(kBatchRecords, static_cast<std::size_t>(slots_)), kRegenRecordSize) {}

StoreResult<> RecordSession::soFar() const {
    if (firstFailure_) return *firstFailure_;
    return {};
}

StoreResult<> RecordSession::forEachWanderer(WandererFilter filter, RegenReading regen,
                                             const std::function<void(Slot, const RecordPair&)>& visit) {
    const bool withRegen = regen == RegenReading::read;
    const auto pieceSlots = static_cast<std::size_t>(std::min(kPieceSlots, slots_));
    std::vector<std::uint8_t>& planets = store_.buffer_;
    planets.resize(pieceSlots * kPlanetFileRecordSize);
    std::vector<std::uint8_t> regens(withRegen ? pieceSlots * kRegenRecordSize : 0);
    RecordPair pair;
    FileAccess& files = store_.files_.access();
    for (Slot first = 1; first < slots_; first += kPieceSlots) {
        const Slot count = std::min(kPieceSlots, slots_ - first);
        const std::size_t planetBytes =
            static_cast<std::size_t>(count - 1) * kPlanetFileRecordSize + kPlanetRecordSize;
        FileResult<> read = readFully(files, store_.planetFd_, planets.data(), planetBytes, planetOffset(first));
        if (read && withRegen) {
            read = readFully(files, store_.regen_.fd(), regens.data(), static_cast<std::size_t>(count) * kRegenRecordSize,
                             regenOffset(first));
        }
        if (!read) return store_.failure(StoreStatus::readFailed, read.failure());
        for (Slot i = 0; i < count; ++i) {
            const std::uint8_t* image = planets.data() + static_cast<std::size_t>(i) * kPlanetFileRecordSize;
            if (!imageCarriesMarker(image)) continue;
            if (filter == WandererFilter::existing && image[kActiveOffset] == 0) continue;
            pair.planet = PlanetRecord::decode(image);
            pair.regen = withRegen ? RegenRecord::decode(regens.data() + static_cast<std::size_t>(i) *
                                                                             kRegenRecordSize)
                                   : RegenRecord::builtInDefaults();
            visited_ = first + i;
            visitedImage_ = image;
            visit(visited_, pair);
        }
    }
    visited_ = -1;
    visitedImage_ = nullptr;
    return soFar();
}

StoreResult<> RecordSession::change(Slot slot, const RecordPair& before, const RecordPair& after) {
    if (slot < 0 || slot >= slots_) return store_.failure(StoreStatus::slotGone);
    // The planet record: its bytes as read, while it is visited.
    std::array<std::uint8_t, kPlanetRecordSize> now;
    after.planet.encode(now.data());
    std::array<std::uint8_t, kPlanetRecordSize> encoded;
    const std::uint8_t* old = visitedImage_;
    if (slot != visited_) {
        before.planet.encode(encoded.data());
        old = encoded.data();
    }
    planets_.add(old, now.data(), kPlanetRecordSize, planetOffset(slot), store_.journal_, JournalTarget::planetFile);
    // The settings: encoded only when they were changed.
    if (!(after.regen == before.regen)) {
        std::array<std::uint8_t, kRegenRecordSize> regenBefore;
        std::array<std::uint8_t, kRegenRecordSize> regenAfter;
        before.regen.encode(regenBefore.data());
        after.regen.encode(regenAfter.data());
        regens_.add(regenBefore.data(), regenAfter.data(), kRegenRecordSize, regenOffset(slot), store_.journal_,
                    JournalTarget::regenFile);
    }
    if (planets_.full() || regens_.full()) return flush();
    return soFar();
}

StoreResult<> RecordSession::flush() {
    // After a failure nothing more is written.
    StoreResult<> flushed = soFar();
    if (flushed) flushed = store_.writeJournalled(regens_, planets_, wroteRecords_);
    if (!flushed && !firstFailure_) firstFailure_ = flushed.failure();
    regens_.clear();
    planets_.clear();
    return flushed;
}

PendingWrites::PendingWrites(std::size_t records, std::size_t recordSize) {
    writes_.reserve(records);
    bytes_.reserve(records * recordSize);
}

void PendingWrites::add(const std::uint8_t* before, const std::uint8_t* after, std::size_t size,
                        std::int64_t recordOffset, RecordJournal& journal, JournalTarget target) {
    const std::optional<ChangedBytes> changed = changedBytes(before, after, size);
    if (!changed) return;
    const std::int64_t offset = recordOffset + static_cast<std::int64_t>(changed->first);
    journal.add(target, offset, before + changed->first, after + changed->first, changed->length);
    // The bytes go where room was set aside for all of them, so the
    // addresses already taken stay valid.
    const std::uint8_t* at = bytes_.data() + bytes_.size();
    bytes_.insert(bytes_.end(), after + changed->first, after + changed->first + changed->length);
    writes_.push_back(RecordWrite{offset, at, changed->length});
}

void PendingWrites::clear() {
    writes_.clear();
    bytes_.clear();
}

PairImage::PairImage(const RecordPair& pair) {
    pair.planet.encode(planet.data());
    pair.regen.encode(regen.data());
}

RecordPair PairImage::decode() const {
    return RecordPair{PlanetRecord::decode(planet.data()), RegenRecord::decode(regen.data())};
}

}  // namespace orbitrant
