/*
 * Turns single lock attempts into a wait with a deadline. A successful attempt stores the file
 * access, handle and range that release() later unlocks with, and the handle alone says whether a
 * lock is held. WaitTeller follows the same wait on the same clock and passes it on to the
 * observer.
 */
#include "store/file_lock.h"

#include <algorithm>
#include <utility>

namespace orbitrant {

// Drops its own lock before taking the other's, whose handle becomes kNoFile so that its
// destructor unlocks nothing.
FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        files_ = other.files_;
        file_ = std::exchange(other.file_, kNoFile);
        range_ = other.range_;
    }
    return *this;
}

namespace {

// Tells the observer of a wait while it lasts: once it has lasted
// kLockWaitShownAfter, then at each whole second; and that it is over, when
// it was told of.
class WaitTeller {
public:
    WaitTeller(LockWatch watch, Clock::TimePoint start) : watch_(watch), start_(start) {}

    void still(Clock::TimePoint now) {
        if (watch_.observer == nullptr) return;
        const std::chrono::milliseconds waited = since(now);
        if (waited < kLockWaitShownAfter) return;
        const auto second = std::chrono::floor<std::chrono::seconds>(waited);
        // At 500 ms the second is 0, which toldSecond_ also starts at: without told_ the first
        // telling would be held back until 1 s.
        if (told_ && second == toldSecond_) return;
        watch_.observer->lockWaiting(watch_.file, waited);
        told_ = true;
        toldSecond_ = second;
    }
    void over(bool had, Clock::TimePoint now) {
        if (!told_) return;
        watch_.observer->lockWaitOver(had, since(now));
    }

private:
    std::chrono::milliseconds since(Clock::TimePoint now) const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
    }

    LockWatch watch_;
    Clock::TimePoint start_;
    bool told_ = false;
    std::chrono::seconds toldSecond_{0};
};

}  // namespace

FileResult<> FileLock::acquireUntil(FileAccess& files, Clock& clock, FileHandle file, LockKind kind, ByteRange range,
                                    Clock::TimePoint deadline, LockWatch watch) {
    // A lock already held is given up first, even when the new attempt then fails.
    release();
    WaitTeller teller(watch, clock.now());
    std::chrono::milliseconds pause{1};
    for (;;) {
        const FileResult<> locked = files.tryLock(file, kind, range);
        if (locked) {
            files_ = &files;
            file_ = file;
            range_ = range;
            teller.over(true, clock.now());
            return {};
        }
        if (!locked.failure().is(FailureKind::heldByAnother)) {
            teller.over(false, clock.now());
            return locked;
        }
        const Clock::TimePoint now = clock.now();
        // Tested after an attempt, so a deadline already past still gets one try.
        if (now >= deadline) {
            teller.over(false, now);
            return locked;
        }
        teller.still(now);
        // Rounded up: a remainder under 1 ms would otherwise pause for 0 and spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        clock.pause(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
}

void FileLock::release() {
    if (file_ != kNoFile) {
        (void)files_->unlock(file_, range_);
        file_ = kNoFile;
    }
}

}  // namespace orbitrant
