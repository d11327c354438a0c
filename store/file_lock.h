#pragma once
// Locks on a data file, taken with a bounded wait. They conflict with the
// record locks that the game (or a DOS emulator running it) takes, so each
// side waits for the other.

#include <chrono>

#include "platform/clock.h"
#include "platform/file_access.h"
#include "store/store_status.h"

namespace orbitrant {

// One lock on a range of an open file, released when the object goes (or
// when the file's last handle is closed).
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept { *this = std::move(other); }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries again and again, with short and growing pauses on `clock`, until
    // the lock is had (done) or the time until `deadline` has passed (busy);
    // lockFailed (errno set) when the lock call itself failed.
    StoreStatus acquireUntil(FileAccess& files, Clock& clock, FileHandle file, LockKind kind, ByteRange range,
                             Clock::TimePoint deadline);
    // The same with a wait of `wait` from now.
    StoreStatus acquire(FileAccess& files, Clock& clock, FileHandle file, LockKind kind, ByteRange range,
                        std::chrono::milliseconds wait) {
        return acquireUntil(files, clock, file, kind, range, clock.now() + wait);
    }
    void release();
    bool held() const { return file_ != kNoFile; }

private:
    FileAccess* files_ = nullptr;
    FileHandle file_ = kNoFile;
    ByteRange range_{};
};

}  // namespace orbitrant
