#include "store/file_lock.h"

#include <cerrno>
#include <thread>
#include <utility>

namespace orbitrant {

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        range_ = other.range_;
    }
    return *this;
}

LockOutcome FileLock::acquire(int fd, LockKind kind, ByteRange range, std::chrono::milliseconds wait) {
    release();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        if (fileAccess().tryLock(fd, kind, range) == 0) {
            fd_ = fd;
            range_ = range;
            return LockOutcome::held;
        }
        if (errno != EAGAIN) return LockOutcome::failed;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return LockOutcome::busy;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

void FileLock::release() {
    if (fd_ >= 0) {
        fileAccess().unlock(fd_, range_);
        fd_ = -1;
    }
}

}  // namespace orbitrant
