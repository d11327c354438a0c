#pragma once
// The program's file access as the store targets watch it, and the files and
// locks as another process sees them.
//
// Every write into the data files is watched as it is made: it goes through
// the record writes (never a plain write, which could lengthen a file), lies
// inside the file and inside one record (never in bytes 140-171 of a planet
// record), is made under the exclusive lock of its TWPLAN.DAT record, and
// both its first and its last byte change what is on file: nothing that is
// already on file is written. Replacing ZORVELIX.DAT and setting it aside
// happen under the exclusive lock of the whole of TWPLAN.DAT, replacing
// KESTRUM.RPT under a lock of the whole file.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_access.h"
#include "store_input.h"

namespace orbitrant::fuzzing {

// ---------------------------------------------------------------------------
// Files by name, whatever their letter case.

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<std::string> nameIgnoringCase(std::string_view upperName);
// The file (device and inode) of that name; none when there is no such file.
std::optional<FileId> identityOf(std::string_view upperName);
// The last part of a path, in upper case.
std::string baseNameUpper(const std::string& path);

// ---------------------------------------------------------------------------
// Locks on TWPLAN.DAT as another open file description sees them.

class LockProbe {
public:
    LockProbe() = default;
    ~LockProbe() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    void open(const std::string& name) {
        fd_ = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        FUZZ_CHECK(fd_ >= 0, "cannot open " + name + " to look at its locks");
    }
    bool active() const { return fd_ >= 0; }

    // A lock that keeps writers out of [start, start + length) (length 0: to
    // the end and beyond), held by one lock that covers the whole range.
    bool exclusive(off_t start, off_t length) const { return covers(holder(F_RDLCK, start, length), start, length); }
    // A lock of either kind over the whole range.
    bool anyLock(off_t start, off_t length) const {
        const struct flock lock = holder(F_WRLCK, start, length);
        return lock.l_type != F_UNLCK && covers(lock, start, length);
    }
    bool none() const { return holder(F_WRLCK, 0, 0).l_type == F_UNLCK; }

private:
    struct flock holder(short type, off_t start, off_t length) const {
        struct flock request {};
        request.l_type = type;
        request.l_whence = SEEK_SET;
        request.l_start = start;
        request.l_len = length;
        request.l_pid = 0;
        FUZZ_CHECK(::fcntl(fd_, F_OFD_GETLK, &request) == 0, "F_OFD_GETLK failed");
        return request;
    }
    static bool covers(const struct flock& lock, off_t start, off_t length) {
        if (lock.l_type == F_UNLCK || lock.l_start > start) {
            return false;
        }
        if (lock.l_len == 0) {
            return true;
        }
        return length != 0 && lock.l_start + lock.l_len >= start + length;
    }

    int fd_ = -1;
};

// ---------------------------------------------------------------------------
// The program's file access, watched: every write into the data files is
// checked as it is made and logged; writes to TWPLAN.DAT can be made to fail,
// and the game can be made to take a slot just before a creation locks it.

struct LoggedWrite {
    std::string file;  // upper-case name
    off_t offset = 0;
    std::size_t length = 0;
};

bool isDataFile(const std::string& upperName);

class WatchedFiles final : public ForwardingFileAccess {
public:
    WatchedFiles(FileAccess& next, const LockProbe& probe) : ForwardingFileAccess(next), probe_(probe) {}

    std::vector<LoggedWrite> takeWrites() { return std::exchange(writes_, {}); }
    // Writes to TWPLAN.DAT fail once `records` more have been written.
    void failPlanetWritesAfter(std::size_t records) {
        planetBudget_ = records;
        refused_ = false;
    }
    void stopFailing() { planetBudget_.reset(); }
    bool refusedWrites() const { return refused_; }
    // The next exclusive lock of one planet record: the game takes the slot
    // first (its active byte becomes kTakenByGame).
    void letGameTakeNextSlot(bool on) {
        takeArmed_ = on;
        taken_.reset();
    }
    std::optional<std::int32_t> takenSlot() const { return taken_; }

    FileResult<FileHandle> open(const std::string& path, OpenMode mode) override;
    FileResult<> close(FileHandle fd) override;
    FileResult<std::size_t> writeAt(FileHandle fd, const void* buffer, std::size_t count,
                                    std::int64_t offset) override;
    RecordsWritten writeRecords(FileHandle fd, std::span<const RecordWrite> records) override;
    FileResult<> tryLock(FileHandle fd, LockKind kind, ByteRange range) override;
    FileResult<> rename(const std::string& from, const std::string& to) override;
    FileResult<> link(FileHandle fd, const std::string& to) override;

private:
    // The upper-case base name that `fd` was opened by.
    std::string watchedName(int fd) const;

    void inspect(int fd, const std::string& name, const RecordWrite& write);

    // ZORVELIX.DAT is replaced and set aside under the exclusive lock of the
    // whole of TWPLAN.DAT; KESTRUM.RPT is replaced under a lock of the whole
    // of it.
    void checkReplacementLock(const std::string& what, const std::string& to) const;

    const LockProbe& probe_;
    std::map<int, std::string> names_;
    std::vector<LoggedWrite> writes_;
    std::optional<std::size_t> planetBudget_;
    bool refused_ = false;
    bool takeArmed_ = false;
    std::optional<std::int32_t> taken_;
};

}  // namespace orbitrant::fuzzing
