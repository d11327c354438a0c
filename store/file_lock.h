#pragma once
// Locks on a data file, taken with a bounded wait. They conflict with the
// record locks that the game (or a DOS emulator running it) takes, so each
// side waits for the other.

#include <chrono>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_access.h"

namespace orbitrant {

// Told of a wait for a lock while it lasts, so that it can be shown: the
// store waits, and whoever watches draws. A wait shorter than
// kLockWaitShownAfter is told of not at all.
class LockWaitObserver {
public:
    virtual ~LockWaitObserver() = default;
    // The lock on `file` is still not had after `waited`: told once the wait
    // has lasted kLockWaitShownAfter, then each time another whole second
    // has passed.
    virtual void lockWaiting(std::string_view file, std::chrono::milliseconds waited) = 0;
    // The wait told of is over after `waited`: the lock was had (`had`), or
    // not (the bound passed, or the lock call failed).
    virtual void lockWaitOver(bool had, std::chrono::milliseconds waited) = 0;
};

inline constexpr std::chrono::milliseconds kLockWaitShownAfter{500};

// Who watches a wait, and the file's name as the watcher is told it.
struct LockWatch {
    LockWaitObserver* observer = nullptr;
    std::string_view file;
};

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
    // the lock is had (done) or the time until `deadline` has passed
    // (FailureKind::heldByAnother, the last holder's); any other failure
    // when the lock call itself failed. A wait that lasts is told to
    // `watch`'s observer, if any.
    FileResult<> acquireUntil(FileAccess& files, Clock& clock, FileHandle file, LockKind kind, ByteRange range,
                              Clock::TimePoint deadline, LockWatch watch = {});
    void release();
    bool held() const { return file_ != kNoFile; }

private:
    FileAccess* files_ = nullptr;
    FileHandle file_ = kNoFile;
    ByteRange range_{};
};

}  // namespace orbitrant
