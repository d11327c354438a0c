#pragma once
// Open-file-description locks on a data file, taken with a bounded wait.
// They conflict with the classic POSIX record locks that the game (or a DOS
// emulator running it) takes, so each side waits for the other.

#include <chrono>

#include "platform/file_access.h"

namespace orbitrant {

enum class LockOutcome {
    held,    // the lock is ours
    busy,    // another holder kept it for the whole wait
    failed,  // the lock call itself failed
};

// One lock on a range of an open file, released when the object goes (or
// when the descriptor's last reference is closed).
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(FileLock&& other) noexcept { *this = std::move(other); }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Tries again and again, with short and growing pauses, until the lock
    // is had or `wait` has passed.
    LockOutcome acquire(int fd, LockKind kind, ByteRange range, std::chrono::milliseconds wait);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    ByteRange range_{};
};

}  // namespace orbitrant
