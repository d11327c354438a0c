/*
 * Stands between the store and the real file access, and judges writes, locks, renames and links
 * before passing them on. open() ties each handle to the upper-case base name of its file, and
 * later calls use that name to pick out TWPLAN.DAT and ZORVELIX.DAT. Record writes to these two go
 * through inspect(), which needs the file as it was before the write and adds the write to the
 * log. It can also play two disturbances: a limit on planet record writes, and a slot taken just
 * before its lock is granted.
 */
#include "store_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/system_reason.h"

namespace orbitrant::fuzzing {

// Gives the name as it is spelled in the directory. upperName must already be in upper case, or
// nothing matches.
std::optional<std::string> nameIgnoringCase(std::string_view upperName) {
    for (const std::string& name : directoryNames()) {
        if (upperCased(name) == upperName) {
            return name;
        }
    }
    return std::nullopt;
}

// Two names linked to one file give equal identities, a copy gives another. A missing file gives
// none, so two missing files compare equal.
std::optional<FileId> identityOf(std::string_view upperName) {
    const std::optional<std::string> name = nameIgnoringCase(upperName);
    struct stat info {};
    if (!name || ::stat(name->c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileId{info.st_dev, info.st_ino};
}

// "data/twplan.dat" gives "TWPLAN.DAT"; a path without a slash is taken whole.
std::string baseNameUpper(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return upperCased(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool isDataFile(const std::string& upperName) { return upperName == kPlanetName || upperName == kRegenName; }

FileResult<FileHandle> WatchedFiles::open(const std::string& path, OpenMode mode) {
    const FileResult<FileHandle> fd = next().open(path, mode);
    if (fd) {
        names_[*fd] = baseNameUpper(path);
    }
    return fd;
}

FileResult<> WatchedFiles::close(FileHandle fd) {
    // The system may give a closed handle's number to the next file, which must not be found under
    // the old name.
    names_.erase(fd);
    return next().close(fd);
}

FileResult<std::size_t> WatchedFiles::writeAt(FileHandle fd, const void* buffer, std::size_t count,
                                              std::int64_t offset) {
    const std::string name = watchedName(fd);
    // Both data files must keep their length while in use, so they may be written through
    // writeRecords() alone, where inspect() tests the end of the file.
    FUZZ_CHECK(!isDataFile(name), name + " written with a plain write of " + str(static_cast<std::int64_t>(count)) +
                                      " bytes at " + str(offset) + ", which could lengthen it");
    return next().writeAt(fd, buffer, count, offset);
}

RecordsWritten WatchedFiles::writeRecords(FileHandle fd, std::span<const RecordWrite> records) {
    const std::string name = watchedName(fd);
    if (!isDataFile(name)) {
        return next().writeRecords(fd, records);
    }
    std::size_t allowed = records.size();
    // The budget covers planet records across calls. With 2 left and 3 records given, the first 2
    // are written, the budget falls to 0 and the third is refused.
    if (name == kPlanetName && planetBudget_) {
        allowed = std::min(allowed, *planetBudget_);
        *planetBudget_ -= allowed;
    }
    // Must run before the write, since inspect() compares with what is on file. The whole batch is
    // judged against the file as it stood before its first record.
    for (std::size_t i = 0; i < allowed; ++i) {
        inspect(fd, name, records[i]);
    }
    RecordsWritten written = allowed == 0 ? RecordsWritten{} : next().writeRecords(fd, records.first(allowed));
    // A real write error ends the run here, so the failure returned below comes from the budget
    // alone.
    FUZZ_CHECK(written.count == allowed, name + ": " + str(static_cast<std::int64_t>(allowed - written.count)) +
                                             " record writes failed: " +
                                             (written.failure ? systemReason(*written.failure) : std::string()));
    if (allowed < records.size()) {
        refused_ = true;
        written.failure = FileFailure::of(FailureKind::io, nameOf(fd));
    }
    return written;
}

FileResult<> WatchedFiles::tryLock(FileHandle fd, LockKind kind, ByteRange range) {
    // Waits for the first exclusive lock of exactly one planet record, then disarms itself so that
    // it strikes once.
    if (takeArmed_ && kind == LockKind::exclusive && range.length == static_cast<off_t>(kRecord) &&
        watchedName(fd) == kPlanetName) {
        takeArmed_ = false;
        const off_t at = range.start + 123;
        std::uint8_t active = 1;
        FUZZ_CHECK(::pread(fd, &active, 1, at) == 1 && active == 0,
                   "a creation locks slot " + str(range.start / static_cast<off_t>(kRecord)) +
                       ", which is not free");
        // Writes before the lock is passed on, so the caller gets its lock on a slot that was free
        // when chosen and is taken now. The write goes straight to the file and stays out of the
        // log.
        FUZZ_CHECK(::pwrite(fd, &kTakenByGame, 1, at) == 1, "the game could not take a slot");
        taken_ = static_cast<std::int32_t>(range.start / static_cast<off_t>(kRecord));
    }
    return next().tryLock(fd, kind, range);
}

FileResult<> WatchedFiles::rename(const std::string& from, const std::string& to) {
    checkReplacementLock("rename " + from + " to " + to, to);
    return next().rename(from, to);
}

FileResult<> WatchedFiles::link(FileHandle fd, const std::string& to) {
    checkReplacementLock("link " + nameOf(fd) + " as " + to, to);
    return next().link(fd, to);
}

// A handle without an entry gets an empty name and so is not treated as a data file.
std::string WatchedFiles::watchedName(int fd) const {
    const auto found = names_.find(fd);
    return found == names_.end() ? std::string() : found->second;
}

void WatchedFiles::inspect(int fd, const std::string& name, const RecordWrite& write) {
    const std::string what = name + ": a write of " + str(static_cast<std::int64_t>(write.length)) +
                             " bytes at " + str(write.offset);
    FUZZ_CHECK(write.length > 0 && write.bytes != nullptr, what + " writes nothing");
    struct stat info {};
    FUZZ_CHECK(::fstat(fd, &info) == 0, what + ": fstat failed");
    FUZZ_CHECK(write.offset >= 0 && write.offset + static_cast<off_t>(write.length) <= info.st_size,
               what + " reaches beyond the end of the file (" + str(info.st_size) + " bytes)");
    const bool planet = name == kPlanetName;
    const auto recordSize = static_cast<off_t>(planet ? kRecord : kRegen);
    const std::int32_t slot = static_cast<std::int32_t>(write.offset / recordSize);
    const auto within = static_cast<std::size_t>(write.offset % recordSize);
    // In a planet record 140 bytes may be written: 12 bytes from byte 130 would end at 142 and
    // fail.
    FUZZ_CHECK(within + write.length <= (planet ? kPlanet : kRegen),
               what + " (record " + str(slot) + " from byte " + str(static_cast<std::int64_t>(within)) + ") " +
                   (planet ? "reaches into bytes 140-171 or the next record" : "reaches into the next record"));
    Bytes onFile(write.length);
    FUZZ_CHECK(::pread(fd, onFile.data(), onFile.size(), write.offset) == static_cast<ssize_t>(onFile.size()),
               what + ": cannot read what is on file");
    // Both end bytes must differ from the file, while equal bytes between them are allowed: 05 02
    // 07 over 01 02 03 passes, 05 02 03 fails on its last byte.
    FUZZ_CHECK(onFile.front() != write.bytes[0] && onFile.back() != write.bytes[write.length - 1],
               what + " (record " + str(slot) + " from byte " + str(static_cast<std::int64_t>(within)) +
                   ") writes bytes that are on file already: " + hexOf(onFile.data(), onFile.size()) + " with " +
                   hexOf(write.bytes, write.length));
    if (probe_.active()) {
        // Settings records are guarded by the planet record of the same slot, so the range is
        // measured in planet records for both files: slot 3 starts at 516.
        const auto recordStart = static_cast<off_t>(slot) * static_cast<off_t>(kRecord);
        FUZZ_CHECK(probe_.exclusive(recordStart, static_cast<off_t>(kRecord)),
                   what + " (record " + str(slot) + ") is made without the exclusive lock of TWPLAN.DAT record " +
                       str(slot));
    }
    writes_.push_back({name, write.offset, write.length});
}

// The range 0, 0 stands for the whole file. Replacing a ZORVELIX file needs the exclusive lock,
// while for the report a shared one is enough.
void WatchedFiles::checkReplacementLock(const std::string& what, const std::string& to) const {
    if (!probe_.active()) {
        return;
    }
    const std::string target = baseNameUpper(to);
    if (target.rfind("ZORVELIX.", 0) == 0) {
        FUZZ_CHECK(probe_.exclusive(0, 0), what + " without the exclusive lock of the whole of TWPLAN.DAT");
    } else if (target == kReportName) {
        FUZZ_CHECK(probe_.anyLock(0, 0), what + " without a lock of the whole of TWPLAN.DAT");
    }
}

}  // namespace orbitrant::fuzzing
