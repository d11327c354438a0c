#pragma once
// A classic POSIX record lock (fcntl F_SETLKW) held by another process, as
// the game or a DOS emulator running it takes one: a forked child takes the
// lock (waiting for it when another holds it) and keeps it until the object
// goes.

#include <sys/types.h>

#include <string>

namespace orbitrant {

class ForeignLock {
public:
    enum class Kind { read, write };

    // Locks `length` bytes from `start` of `path` (length 0: to the end and
    // beyond). held() tells whether the child got the lock within 30 s.
    ForeignLock(const std::string& path, Kind kind, off_t start = 0, off_t length = 0);
    ~ForeignLock();
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool held() const { return held_; }
    // Lets the lock go now.
    void release();

private:
    pid_t child_ = -1;
    int release_ = -1;  // closing it tells the child to end
    bool held_ = false;
};

}  // namespace orbitrant
