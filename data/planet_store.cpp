/*
 * Keeps two parallel record files in memory, one record per slot in each, and carries changed
 * slots back to disk. The constructor loads the planet file first, because its record count
 * decides how many records the second file must have, and marks the store open last. Reads come
 * from the images; writes change the images and then go to disk at once or, while writes are held,
 * wait as pending flags for flush(). The searches, firstFreeSlot() and reviveAll() share one
 * scratch pair, so each call may overwrite what an earlier one left there.
 */
#include "data/planet_store.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

#include "data/file_access.h"

namespace {

constexpr const char* kPlanetFileName = "TWPLAN.DAT";
constexpr const char* kRegenFileName = "ZORVELIX.DAT";
constexpr const char* kRegenTempName = "ZORVELIX.TMP";
constexpr const char* kBackupFileName = "ZORVELIX.BAK";
constexpr const char* kBackupTempName = "ZORVELIX.BTM";

off_t planetOffset(std::int32_t slot) {
    return static_cast<off_t>(slot) * static_cast<off_t>(kPlanetFileRecordSize);
}

off_t regenOffset(std::int32_t slot) {
    return static_cast<off_t>(slot) * static_cast<off_t>(kRegenRecordSize);
}

// Writes `bytes` to a new file `tempName`, makes it durable and renames it
// onto `finalName`. On any failure the temporary file is removed and
// `finalName` is left as it was.
bool replaceFile(const std::string& tempName, const std::string& finalName,
                 const std::vector<std::uint8_t>& bytes) {
    FileAccess& files = fileAccess();
    const int fd = files.open(tempName, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        return false;
    }
    bool done = bytes.empty() || writeFully(fd, bytes.data(), bytes.size(), 0);
    // The data must reach the disk before the rename, or a crash could leave the final name on a
    // file with missing content.
    done = done && files.sync(fd) == 0;
    // close() stands first in the condition so that the descriptor is given back even when an
    // earlier step failed.
    done = files.close(fd) == 0 && done;
    done = done && files.rename(tempName, finalName) == 0;
    if (!done) {
        files.remove(tempName);
    }
    return done;
}

}  // namespace

PlanetStore::PlanetStore() {
    primaryRegen = RegenRecord::builtInDefaults();
    if (!openPlanetFile()) {
        return;
    }
    if (!prepareRegenFile()) {
        // openPlanetFile() records its own reason for failing; prepareRegenFile() only returns
        // false, so the reason is set here. The planet descriptor stays open until the destructor.
        failure_ = StoreFailure::regenFileNotReady;
        regenImage_.clear();
        return;
    }
    pending_.assign(static_cast<std::size_t>(planetCount_), false);
    isOpen_ = 1;
}

PlanetStore::~PlanetStore() {
    // Held writes would be lost without this, and it has to come before the descriptors are
    // closed.
    flush();
    FileAccess& files = fileAccess();
    // The descriptors are tested one by one, not through isOpen_, because a store that failed
    // halfway may own just the first.
    if (planetFd_ >= 0) {
        files.close(planetFd_);
    }
    if (regenFd_ >= 0) {
        files.close(regenFd_);
    }
}

std::string PlanetStore::failureMessage() const {
    switch (failure_) {
    case StoreFailure::none:
        return "";
    case StoreFailure::planetFileMissing:
        return "TWPLAN.DAT not found.";
    case StoreFailure::planetFileUnreadable:
        return "Cannot open TWPLAN.DAT.";
    case StoreFailure::regenFileNotReady:
        return "Cannot prepare ZORVELIX.DAT.";
    }
    return "";
}

bool PlanetStore::openPlanetFile() {
    FileAccess& files = fileAccess();
    const int fd = files.open(resolveFileName(kPlanetFileName), O_RDWR, 0);
    if (fd < 0) {
        // The planet file is never created here: its absence is reported separately from other
        // open errors, and errno must be read before another call changes it.
        failure_ = errno == ENOENT ? StoreFailure::planetFileMissing : StoreFailure::planetFileUnreadable;
        return false;
    }
    const off_t length = files.isRegularFile(fd) ? files.size(fd) : -1;
    if (length < 0) {
        files.close(fd);
        failure_ = StoreFailure::planetFileUnreadable;
        return false;
    }
    // Slots are signed 16-bit: records beyond slot 32766 are never served.
    const off_t records = std::min<off_t>(length / static_cast<off_t>(kPlanetFileRecordSize), kMaxSlots);
    // The division above drops an incomplete record at the end of the file. A file without one
    // whole record gives an empty image, which counts as success with zero slots.
    if (!planetImage_.allocate(static_cast<std::size_t>(records) * kPlanetFileRecordSize) ||
        (!planetImage_.empty() && !readFully(fd, planetImage_.data(), planetImage_.size(), 0))) {
        files.close(fd);
        planetImage_.clear();
        failure_ = StoreFailure::planetFileUnreadable;
        return false;
    }
    planetFd_ = fd;
    planetCount_ = static_cast<std::int16_t>(records);
    return true;
}

// Leaves regenFd_ open on a file with enough records for the planets, and its image loaded. A
// missing file is built from the defaults, one with the matching count is used as it is, and
// another count leads to a backup and a rebuild from record 0. With 5 planets and 3 records, all 5
// slots get copies of record 0, and records 1 and 2 remain only in the backup.
bool PlanetStore::prepareRegenFile() {
    FileAccess& files = fileAccess();
    regenName_ = resolveFileName(kRegenFileName);
    int fd = files.open(regenName_, O_RDWR, 0);
    if (fd < 0) {
        if (errno != ENOENT) {
            return false;
        }
        if (!rebuildRegenFile(RegenRecord::builtInDefaults(), planetCount_, false)) {
            return false;
        }
    } else {
        const off_t length = files.isRegularFile(fd) ? files.size(fd) : -1;
        if (length < 0) {
            files.close(fd);
            return false;
        }
        const off_t records = length / static_cast<off_t>(kRegenRecordSize);
        if (records == planetCount_) {
            regenFd_ = fd;
        } else {
            RegenRecord first = RegenRecord::builtInDefaults();
            if (records > 0) {
                std::uint8_t bytes[kRegenRecordSize];
                if (!readFully(fd, bytes, sizeof bytes, 0)) {
                    files.close(fd);
                    return false;
                }
                first = RegenRecord::decode(bytes);
            }
            // The rebuild renames a new file onto this name; the old descriptor would go on
            // referring to the replaced one, so the file is opened afresh below.
            files.close(fd);
            // At least one record is written, so that record 0 is kept even when the planet file
            // holds none.
            if (!rebuildRegenFile(first, std::max<std::int32_t>(planetCount_, 1), true)) {
                return false;
            }
        }
    }
    if (regenFd_ < 0) {
        regenFd_ = files.open(regenName_, O_RDWR, 0);
        if (regenFd_ < 0) {
            return false;
        }
    }
    return regenImage_.allocate(static_cast<std::size_t>(planetCount_) * kRegenRecordSize) &&
           (regenImage_.empty() || readFully(regenFd_, regenImage_.data(), regenImage_.size(), 0));
}

bool PlanetStore::rebuildRegenFile(const RegenRecord& record, std::int32_t copies, bool keepBackup) {
    // The backup must be complete before the file is replaced; if it fails, the existing file
    // stays untouched.
    if (keepBackup && !backUpRegenFile()) {
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(copies) * kRegenRecordSize);
    for (std::int32_t i = 0; i < copies; ++i) {
        record.encode(bytes.data() + static_cast<std::size_t>(i) * kRegenRecordSize);
    }
    const SignalHold hold;
    return replaceFile(kRegenTempName, regenName_, bytes);
}

bool PlanetStore::backUpRegenFile() {
    FileAccess& files = fileAccess();
    const int fd = files.open(regenName_, O_RDONLY, 0);
    if (fd < 0) {
        return false;
    }
    const off_t length = files.size(fd);
    std::vector<std::uint8_t> bytes(length > 0 ? static_cast<std::size_t>(length) : 0);
    const bool read = length >= 0 && (bytes.empty() || readFully(fd, bytes.data(), bytes.size(), 0));
    files.close(fd);
    if (!read) {
        return false;
    }
    const SignalHold hold;
    // Each backup replaces the one before, so a single generation is kept.
    return replaceFile(kBackupTempName, resolveFileName(kBackupFileName), bytes);
}

int PlanetStore::readPair(std::int16_t slot, PairBuffer buffer) {
    if (isOpen_ == 0 || slot < 0 || slot >= planetCount_) {
        return 0;
    }
    // Decoding from the images means that a read also sees writes still being held.
    planetOf(buffer) = PlanetRecord::decode(planetImage_.data() + static_cast<std::size_t>(slot) * kPlanetFileRecordSize);
    regenOf(buffer) = RegenRecord::decode(regenImage_.data() + static_cast<std::size_t>(slot) * kRegenRecordSize);
    return 1;
}

int PlanetStore::writePair(std::int16_t slot, PairBuffer buffer) {
    if (isOpen_ == 0 || slot < 0 || slot >= planetCount_) {
        return 0;
    }
    planetOf(buffer).encode(planetImage_.data() + static_cast<std::size_t>(slot) * kPlanetFileRecordSize);
    regenOf(buffer).encode(regenImage_.data() + static_cast<std::size_t>(slot) * kRegenRecordSize);
    // A held write reports success before anything reaches the disk; a later disk error shows only
    // in the result of flush().
    if (holding_) {
        pending_[static_cast<std::size_t>(slot)] = true;
        anyPending_ = true;
        return 1;
    }
    return writeSlot(slot);
}

int PlanetStore::writeSlot(std::int16_t slot) {
    // One hold spans both writes, so that a terminating signal from the keyboard or system does
    // not fall between the two halves of a slot.
    const SignalHold hold;
    const std::size_t at = static_cast<std::size_t>(slot);
    // Only the record part is written; the tail bytes that follow it in the file stay as they are.
    if (!writeFully(planetFd_, planetImage_.data() + at * kPlanetFileRecordSize, kPlanetRecordSize,
                    planetOffset(slot))) {
        return 0;
    }
    return writeFully(regenFd_, regenImage_.data() + at * kRegenRecordSize, kRegenRecordSize, regenOffset(slot))
               ? 1
               : 0;
}

void PlanetStore::holdWrites(bool hold) {
    holding_ = hold;
    if (!hold) {
        flush();
    }
}

int PlanetStore::flush() {
    if (isOpen_ == 0 || !anyPending_) {
        return 1;
    }
    const SignalHold hold;
    bool allWritten = true;
    const std::int32_t count = planetCount_;
    std::int32_t slot = 0;
    while (slot < count) {
        if (!pending_[static_cast<std::size_t>(slot)]) {
            ++slot;
            continue;
        }
        const std::int32_t first = slot;
        // Extends the run over neighbouring pending slots: with 3, 4, 5 and 9 pending, the runs
        // are 3 to 5 and 9 alone.
        while (slot + 1 < count && pending_[static_cast<std::size_t>(slot + 1)]) {
            ++slot;
        }
        const std::int32_t last = slot;
        for (std::int32_t s = first; s <= last; ++s) {
            pending_[static_cast<std::size_t>(s)] = false;
        }
        ++slot;
        // One write per run of slots: the tail bytes between the records go
        // back with the values they were read with.
        const std::size_t planetBytes =
            static_cast<std::size_t>(last - first) * kPlanetFileRecordSize + kPlanetRecordSize;
        // For slots 3 to 5 the length is two whole file records plus the record part of slot 5, so
        // the last tail is left out.
        if (!writeFully(planetFd_, planetImage_.data() + static_cast<std::size_t>(first) * kPlanetFileRecordSize,
                        planetBytes, planetOffset(first))) {
            // The second file's write for this run is skipped, but later runs are still tried.
            allWritten = false;
            continue;
        }
        const std::size_t regenBytes = static_cast<std::size_t>(last - first + 1) * kRegenRecordSize;
        if (!writeFully(regenFd_, regenImage_.data() + static_cast<std::size_t>(first) * kRegenRecordSize,
                        regenBytes, regenOffset(first))) {
            allWritten = false;
        }
    }
    anyPending_ = false;
    return allWritten ? 1 : 0;
}

std::int16_t PlanetStore::search(std::span<const std::uint8_t> marker, std::int16_t start, int direction,
                                 bool activeOnly) {
    // An empty marker would match every slot, so it is refused, as is one longer than the text
    // capacity.
    if (isOpen_ == 0 || marker.empty() || marker.size() > kTextCapacity) {
        return -1;
    }
    // The test looks at the record's bytes where they lie (creator characters
    // from byte 43, the active byte at 123); only the last slot examined is
    // decoded into the scratch pair, as a read of every slot would leave it.
    constexpr std::size_t kCreatorText = 43;
    constexpr std::size_t kActive = 123;
    const auto matches = [&](std::int32_t slot) {
        const std::uint8_t* record = planetImage_.data() + static_cast<std::size_t>(slot) * kPlanetFileRecordSize;
        // This is an exact byte comparison of the marker's length, so a longer creator text that
        // begins with the marker matches too.
        return std::equal(marker.begin(), marker.end(), record + kCreatorText) &&
               (!activeOnly || record[kActive] != 0);
    };
    std::int32_t found = -1;
    std::int32_t examined = -1;
    if (direction != 0) {
        // Upward search includes the start slot. A negative start begins at 0; a start at or past
        // the count examines nothing.
        for (std::int32_t slot = std::max<std::int32_t>(start, 0); slot < planetCount_; ++slot) {
            examined = slot;
            if (matches(slot)) {
                found = slot;
                break;
            }
        }
    } else {
        // Downward search also includes the start slot: with 10 slots, a start of 50 begins at 9,
        // and a negative start examines nothing.
        for (std::int32_t slot = std::min<std::int32_t>(start, planetCount_ - 1); slot >= 0; --slot) {
            examined = slot;
            if (matches(slot)) {
                found = slot;
                break;
            }
        }
    }
    // After a miss the scratch pair holds the last slot looked at; if none was examined, it keeps
    // its earlier content.
    if (examined >= 0) {
        readPair(static_cast<std::int16_t>(examined), scratch);
    }
    return static_cast<std::int16_t>(found);
}

std::int16_t PlanetStore::findWanderer(std::span<const std::uint8_t> marker, std::int16_t start, int direction) {
    return search(marker, start, direction, false);
}

std::int16_t PlanetStore::findActiveWanderer(std::span<const std::uint8_t> marker, std::int16_t start,
                                             int direction) {
    return search(marker, start, direction, true);
}

std::int16_t PlanetStore::firstFreeSlot() {
    if (isOpen_ == 0) {
        return -1;
    }
    // Slot 0 is never offered as free. On success the scratch pair holds the slot returned.
    for (std::int32_t slot = 1; slot < planetCount_; ++slot) {
        if (readPair(static_cast<std::int16_t>(slot), scratch) == 1 && scratchPlanet.active == 0) {
            return static_cast<std::int16_t>(slot);
        }
    }
    return -1;
}

int PlanetStore::reviveAll() {
    if (isOpen_ == 0) {
        return 0;
    }
    const bool wasHolding = holding_;
    // While holding, writePair() only marks slots, so the flush below can write neighbouring ones
    // together.
    holding_ = true;
    for (std::int32_t slot = 1; slot < planetCount_; ++slot) {
        const auto s = static_cast<std::int16_t>(slot);
        if (readPair(s, scratch) == 1 && carriesMarkerAlone(scratchPlanet) && scratchPlanet.active == 0) {
            scratchPlanet.active = 1;
            writePair(s, scratch);
        }
    }
    // Also writes slots the caller had pending before this call. With nothing pending the result
    // is 1, so finding nothing to revive counts as success.
    const int written = flush();
    // The caller's hold is put back directly, without holdWrites(), since the flush has already
    // been done.
    holding_ = wasHolding;
    return written;
}
