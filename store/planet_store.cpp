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

constexpr const char* kRegenFileName = "ZORVELIX.DAT";

// The bytes from the first to the last in which two images differ: one
// write covers them. None when the images are equal.
struct ChangedBytes {
    std::size_t first;
    std::size_t length;
};
std::optional<ChangedBytes> changedBytes(const std::uint8_t* before, const std::uint8_t* after, std::size_t size) {
    std::size_t first = 0;
    while (first < size && before[first] == after[first]) ++first;
    if (first == size) return std::nullopt;
    std::size_t last = size - 1;
    while (before[last] == after[last]) --last;
    return ChangedBytes{first, last - first + 1};
}

// The write of one record's changed bytes, noted in `journal` when a kill
// could cut it; none when nothing changed.
std::optional<RecordWrite> changeWrite(const std::uint8_t* before, const std::uint8_t* after, std::size_t size,
                                       std::int64_t recordOffset, RecordJournal& journal, JournalTarget target) {
    const std::optional<ChangedBytes> changed = changedBytes(before, after, size);
    if (!changed) return std::nullopt;
    const std::int64_t offset = recordOffset + static_cast<std::int64_t>(changed->first);
    journal.add(target, offset, before + changed->first, after + changed->first, changed->length);
    return RecordWrite{offset, after + changed->first, changed->length};
}


}  // namespace

PlanetStore::PlanetStore(const GameFiles& files, StoreUse use)
    : files_(files), use_(use), regen_(files.access()), journal_(files.access()) {
    if (const StoreResult<> opened = openPlanetFile(); !opened) {
        openFailure_ = opened.failure();
        return;
    }
    repairDue_ = !journalsLeft(files_.access()).empty();
    // Taking a lock makes sure of both files, and the construction brings
    // ZORVELIX.DAT into line at once when the files are free. When they are
    // not, it does not wait: every operation takes its lock and makes sure of
    // the files in any case, and waits there, with its box on the screen.
    FileLock held;
    const StoreResult<> prepared = lockUntil(held, LockKind::shared, ByteRange::wholeFile(), files_.clock().now());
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
    if (planetName_.empty()) planetName_ = resolveFileName(files, kPlanetFileName);
    const OpenMode mode = use_ == StoreUse::read ? OpenMode::read : OpenMode::readWrite;
    FileResult<FileHandle> fd = openRegularFile(files, planetName_, mode);
    if (!fd && fd.failure().is(FailureKind::notFound)) {
        // Gone, or there under another letter case now.
        planetName_ = resolveFileName(files, kPlanetFileName);
        fd = openRegularFile(files, planetName_, mode);
    }
    if (!fd) {
        const FileFailure& cause = fd.failure();
        if (cause.is(FailureKind::notFound)) return failure(StoreStatus::planetFileMissing, cause);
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

StoreResult<> PlanetStore::lock(FileLock& held, LockKind kind, ByteRange range) {
    // A store that did not open answers every operation with the reason.
    if (openFailure_) return *openFailure_;
    return lockUntil(held, kind, range, files_.clock().now() + files_.lockWait());
}

StoreResult<> PlanetStore::lockUntil(FileLock& held, LockKind kind, ByteRange range, Clock::TimePoint deadline) {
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
            if (!reopened) return reopened;
            continue;
        }
        // A reading store reads no settings.
        if (use_ == StoreUse::read) return {};
        const Slot slots = static_cast<Slot>(
            std::min<std::int64_t>(opened->size / static_cast<std::int64_t>(kPlanetFileRecordSize), kMaxSlots));
        // ZORVELIX.DAT's failures are said as its own, under its name.
        const auto notReady = [&](const FileFailure& cause) {
            return failure(StoreStatus::regenFileNotReady, cause.namedAs(regen_.name()));
        };
        const FileResult<RegenFile::State> settings = regen_.check(slots);
        if (!settings) return notReady(settings.failure());
        if (*settings == RegenFile::State::inLine && !repairDue_) return {};
        const bool wholeFileExclusive = kind == LockKind::exclusive && range.start == 0 && range.length == 0;
        if (wholeFileExclusive) {
            // What a killed run left half written is mended first, in the
            // settings file that it wrote.
            if (repairDue_) repairLeftovers();
            if (*settings == RegenFile::State::inLine) return {};
            // A rebuild's failures name the file they were on: a temporary
            // file, ZORVELIX.BAK or the settings file itself.
            const FileResult<RegenFile::State> rebuilt = regen_.rebuild(slots, *opened);
            if (!rebuilt) return failure(StoreStatus::regenFileNotReady, rebuilt.failure());
            // Not in line after all: another program changed it meanwhile.
            if (*rebuilt != RegenFile::State::inLine) return failure(StoreStatus::regenFileNotReady);
            if (const std::optional<SettingsRebuilt> done = regen_.takeRebuilt()) {
                notices_.push_back(StoreNotice{NoticeKind::settingsRebuilt, rebuildNotice(*done)});
            }
            return {};
        }
        // A repair and a rebuild need the whole file to themselves: take that
        // lock, which does them, then come back for the lock asked for.
        held.release();
        FileLock whole;
        const StoreResult<> rebuilt = lockUntil(whole, LockKind::exclusive, ByteRange::wholeFile(), deadline);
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
    repairDue_ = false;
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
    return static_cast<Slot>(std::min<std::int64_t>(opened->size / static_cast<std::int64_t>(kPlanetFileRecordSize), kMaxSlots));
}

StoreResult<> PlanetStore::lockRecord(FileLock& held, LockKind kind, Slot slot) {
    if (slot < 0) return failure(StoreStatus::slotGone);
    const StoreResult<> locked = lock(held, kind, recordRange(slot));
    if (!locked) return locked;
    const StoreResult<Slot> slots = planetCount();
    if (!slots) return slots.failure();
    if (slot < *slots) return {};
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
    const StoreResult<> locked =
        lock(held, LockKind::shared, direction == Direction::forward ? fromSlot(start) : throughSlot(start));
    if (!locked) return locked.failure();
    const StoreResult<Slot> slots = planetCount();
    if (!slots) return slots.failure();
    if (direction == Direction::forward) {
        if (start >= *slots) return std::optional<Slot>();
        return scan(start, *slots, direction, passes);
    }
    return scan(0, std::min(start + 1, *slots), direction, passes);
}

StoreResult<std::optional<Slot>> PlanetStore::firstFreeSlot(Slot from) {
    from = std::max<Slot>(from, 1);
    FileLock held;
    const StoreResult<> locked = lock(held, LockKind::shared, fromSlot(from));
    if (!locked) return locked.failure();
    const StoreResult<Slot> slots = planetCount();
    if (!slots) return slots.failure();
    if (from >= *slots) return std::optional<Slot>();
    return scan(from, *slots, Direction::forward, [](const std::uint8_t* image) { return image[kActiveOffset] == 0; });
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
    const std::optional<RecordWrite> regenWrite =
        changeWrite(before.regen.data(), after.regen.data(), kRegenRecordSize, regenOffset(slot), journal_,
                    JournalTarget::settingsFile);
    const std::optional<RecordWrite> planetWrite =
        changeWrite(before.planet.data(), after.planet.data(), kPlanetRecordSize, planetOffset(slot), journal_,
                    JournalTarget::planetFile);
    status = commitJournal(true);
    if (status && regenWrite) {
        const RecordsWritten written = files_.access().writeRecords(regen_.fd(), std::span(&*regenWrite, 1));
        if (!written.done()) status = writeFailure(*written.failure, kRegenFileName);
    }
    if (status && planetWrite) {
        const RecordsWritten written = files_.access().writeRecords(planetFd_, std::span(&*planetWrite, 1));
        if (!written.done()) status = writeFailure(*written.failure, planetName_);
    }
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

StoreResult<> PlanetStore::withAllRecords(LockKind kind, const std::function<StoreResult<>(RecordSession&)>& work) {
    FileLock held;
    const StoreResult<> locked = lock(held, kind, ByteRange::wholeFile());
    if (!locked) return locked;
    const FileResult<FileStatus> before = files_.access().status(planetFd_);
    if (!before) return failure(StoreStatus::readFailed, before.failure());
    std::optional<SignalHold> hold;
    if (kind == LockKind::exclusive) hold.emplace();
    RecordSession session(*this, *before);
    const auto batch = std::min(kBatchRecords, static_cast<std::size_t>(session.slotCount()));
    session.planets_.reserve(batch, kPlanetRecordSize);
    session.regens_.reserve(batch, kRegenRecordSize);
    const StoreResult<> worked = work(session);
    const StoreResult<> flushed = session.flush();
    const StoreResult<> finished = finishJournal(!flushed);
    if (!flushed) return flushed;
    if (!finished) return finished;
    if (kind == LockKind::shared) return worked;
    // Another program that ignores the lock may have shortened the file
    // meanwhile; writes beyond its new end were refused, but the pass did
    // not reach every record.
    const FileResult<FileStatus> after = files_.access().status(planetFd_);
    if (!after || after->size < before->size) return failure(StoreStatus::slotGone);
    // Or it may have put another file under the name: what was written went
    // into the file that it replaced. Looked at once the lock is given back,
    // so that a rename at any moment while the lock was held is seen.
    held.release();
    const StoreResult<> named = confirmPlanetFile();
    if (!named) return named;
    return worked;
}

StoreResult<> RecordSession::soFar() const {
    if (firstFailure_) return *firstFailure_;
    return {};
}

StoreResult<> RecordSession::forEachWanderer(WandererFilter filter, SettingsReading settings,
                                             const std::function<void(Slot, const RecordPair&)>& visit) {
    const bool withSettings = settings == SettingsReading::read;
    const auto pieceSlots = static_cast<std::size_t>(std::min(kPieceSlots, slots_));
    std::vector<std::uint8_t>& planets = store_.buffer_;
    planets.resize(pieceSlots * kPlanetFileRecordSize);
    std::vector<std::uint8_t> regens(withSettings ? pieceSlots * kRegenRecordSize : 0);
    RecordPair pair;
    FileAccess& files = store_.files_.access();
    for (Slot first = 1; first < slots_; first += kPieceSlots) {
        const Slot count = std::min(kPieceSlots, slots_ - first);
        const std::size_t planetBytes =
            static_cast<std::size_t>(count - 1) * kPlanetFileRecordSize + kPlanetRecordSize;
        FileResult<> read = readFully(files, store_.planetFd_, planets.data(), planetBytes, planetOffset(first));
        if (read && withSettings) {
            read = readFully(files, store_.regen_.fd(), regens.data(), static_cast<std::size_t>(count) * kRegenRecordSize,
                             regenOffset(first));
        }
        if (!read) return store_.failure(StoreStatus::readFailed, read.failure());
        for (Slot i = 0; i < count; ++i) {
            const std::uint8_t* image = planets.data() + static_cast<std::size_t>(i) * kPlanetFileRecordSize;
            if (!imageCarriesMarker(image)) continue;
            if (filter == WandererFilter::existing && image[kActiveOffset] == 0) continue;
            pair.planet = PlanetRecord::decode(image);
            pair.regen = withSettings ? RegenRecord::decode(regens.data() + static_cast<std::size_t>(i) *
                                                                                kRegenRecordSize)
                                      : RegenRecord::builtInDefaults();
            visit(first + i, pair);
        }
    }
    return soFar();
}

StoreResult<> RecordSession::change(Slot slot, const RecordPair& before, const RecordPair& after) {
    if (slot < 0 || slot >= slots_) return store_.failure(StoreStatus::slotGone);
    const auto collect = [this](Pending& pending, const std::uint8_t* old, const std::uint8_t* now, std::size_t size,
                                std::int64_t offset, JournalTarget target) {
        const std::optional<ChangedBytes> changed = changedBytes(old, now, size);
        if (!changed) return;
        store_.journal_.add(target, offset + static_cast<std::int64_t>(changed->first), old + changed->first,
                            now + changed->first, changed->length);
        // The bytes go where room was set aside for a whole batch, so the
        // addresses already taken stay valid.
        const std::uint8_t* at = pending.bytes.data() + pending.bytes.size();
        pending.bytes.insert(pending.bytes.end(), now + changed->first, now + changed->first + changed->length);
        pending.writes.push_back(RecordWrite{offset + static_cast<std::int64_t>(changed->first), at, changed->length});
    };
    const PairImage old(before);
    const PairImage now(after);
    collect(planets_, old.planet.data(), now.planet.data(), kPlanetRecordSize, planetOffset(slot),
            JournalTarget::planetFile);
    collect(regens_, old.regen.data(), now.regen.data(), kRegenRecordSize, regenOffset(slot),
            JournalTarget::settingsFile);
    if (planets_.writes.size() == planets_.writes.capacity() || regens_.writes.size() == regens_.writes.capacity()) {
        return flush();
    }
    return soFar();
}

StoreResult<> RecordSession::flush() {
    // The journal of what may tear goes first; after a failure nothing more
    // is written.
    StoreResult<> flushed = soFar();
    if (flushed) flushed = store_.commitJournal(!wroteRecords_);
    if (flushed) flushed = flushOne(store_.regen_.fd(), regens_, kRegenFileName);
    if (flushed) flushed = flushOne(store_.planetFd_, planets_, store_.planetName_);
    if (!flushed && !firstFailure_) firstFailure_ = flushed.failure();
    regens_.clear();
    planets_.clear();
    return flushed;
}

StoreResult<> RecordSession::flushOne(FileHandle fd, Pending& pending, std::string_view file) {
    if (pending.writes.empty()) return {};
    const RecordsWritten written = store_.files_.access().writeRecords(fd, pending.writes);
    if (written.count > 0) wroteRecords_ = true;
    pending.clear();
    if (!written.done()) return store_.writeFailure(*written.failure, file);
    return {};
}

void RecordSession::Pending::reserve(std::size_t records, std::size_t recordSize) {
    writes.reserve(records);
    bytes.reserve(records * recordSize);
}

void RecordSession::Pending::clear() {
    writes.clear();
    bytes.clear();
}

PairImage::PairImage(const RecordPair& pair) {
    pair.planet.encode(planet.data());
    pair.regen.encode(regen.data());
}

RecordPair PairImage::decode() const {
    return RecordPair{PlanetRecord::decode(planet.data()), RegenRecord::decode(regen.data())};
}

}  // namespace orbitrant
