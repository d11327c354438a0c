/*
 * Polls for a lock until it is had or the deadline passes. The file, range and access are stored
 * only on success, and a move empties the source, so a lock has one owner to release it.
 */
#include "store/file_lock.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace orbitrant {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        files_ = other.files_;
        file_ = std::exchange(other.file_, kNoFile);
        range_ = other.range_;
    }
    return *this;
}

StoreStatus FileLock::acquireUntil(FileAccess& files, Clock& clock, FileHandle file, LockKind kind, ByteRange range,
                                   Clock::TimePoint deadline) {
    release();
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (files.tryLock(file, kind, range) == 0) {
            files_ = &files;
            file_ = file;
            range_ = range;
            return StoreStatus::done;
        }
        if (errno != EAGAIN) return StoreStatus::lockFailed;
        const Clock::TimePoint now = clock.now();
        // Tested after the attempt, so a deadline of now still gets one try.
        if (now >= deadline) return StoreStatus::busy;
        // Rounded up, so that less than a millisecond left does not become a zero pause.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        clock.pause(std::min(pause, left));
        // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

void FileLock::release() {
    if (file_ != kNoFile) {
        files_->unlock(file_, range_);
        file_ = kNoFile;
    }
}

}  // namespace orbitrant
