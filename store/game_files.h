#pragma once
// The game's files as every operation reaches them: the game directory (its
// name as the operator is told it), the access to its files, how long an
// operation waits for a lock, on which clock, and who is told of a wait.
// main builds one for the directory the program was started for; tests
// build one over a directory of their own or over files in memory.

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/file_access.h"

namespace orbitrant {

class LockWaitObserver;  // store/file_lock.h

class GameFiles {
public:
    // How long an operation waits for its lock, unless told otherwise.
    static constexpr std::chrono::milliseconds kLockWait{10000};

    GameFiles(std::string directoryName, FileAccess& access, Clock& clock,
              std::chrono::milliseconds lockWait = kLockWait)
        : directoryName_(std::move(directoryName)), access_(&access), clock_(&clock), lockWait_(lockWait) {}

    // The directory, as messages name it ("No TWPLAN.DAT in /srv/tw2.").
    const std::string& directoryName() const { return directoryName_; }
    FileAccess& access() const { return *access_; }
    Clock& clock() const { return *clock_; }
    std::chrono::milliseconds lockWait() const { return lockWait_; }

    // The same files through another access (a wrapper of this one, say).
    GameFiles through(FileAccess& access) const {
        GameFiles files = *this;
        files.access_ = &access;
        return files;
    }
    // The same files with another wait for locks.
    GameFiles withLockWait(std::chrono::milliseconds wait) const {
        GameFiles files = *this;
        files.lockWait_ = wait;
        return files;
    }

    // Who is told of a wait for a lock that lasts (the screen that shows
    // it); none by default.
    LockWaitObserver* lockObserver() const { return lockObserver_; }
    // The same files, their waits told to `observer`.
    GameFiles watchedBy(LockWaitObserver& observer) const {
        GameFiles files = *this;
        files.lockObserver_ = &observer;
        return files;
    }

private:
    std::string directoryName_;
    FileAccess* access_;
    Clock* clock_;
    std::chrono::milliseconds lockWait_;
    LockWaitObserver* lockObserver_ = nullptr;
};

}  // namespace orbitrant
