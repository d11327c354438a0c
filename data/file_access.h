#pragma once
// The file access of the data layer and of the reports, behind one seam so
// that tests can make any call fail or come up short. Files are plain POSIX
// descriptors in the current directory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <csignal>
#include <sys/types.h>
#include <vector>

class FileAccess {
public:
    virtual ~FileAccess() = default;
    // open(2): a descriptor, or -1 with errno set.
    virtual int open(const std::string& path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    // The file's length in bytes, or -1.
    virtual off_t size(int fd) = 0;
    // pread(2) / pwrite(2): the bytes moved, or -1.
    virtual ssize_t readAt(int fd, void* buffer, std::size_t count, off_t offset) = 0;
    virtual ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
    // read(2) at the file position.
    virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
    virtual int sync(int fd) = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
    // The names in the current directory.
    virtual std::vector<std::string> listDirectory() = 0;
    // True when `fd` is open on a regular file (fstat).
    virtual bool isRegularFile(int fd);
};

// The file access in force: the real one unless a test put another in place.
FileAccess& fileAccess();
// Puts `access` in force (nullptr: the real one again).
void setFileAccess(FileAccess* access);
// The real POSIX file access.
FileAccess& posixFileAccess();

// The name under which a file of the current directory is opened: an existing
// entry whose name equals `upperName` without regard to letter case (the
// upper-case name itself when it exists), else `upperName`, under which a new
// file is created.
std::string resolveFileName(std::string_view upperName);

// Reads exactly `count` bytes at `offset`, continuing after short reads;
// true when all arrived.
bool readFully(int fd, void* buffer, std::size_t count, off_t offset);
// Writes exactly `count` bytes at `offset`, continuing after short writes;
// true when all were written.
bool writeFully(int fd, const void* buffer, std::size_t count, off_t offset);

// Signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP)
// are held while one of these lives, so that a write in progress is finished
// before the program ends.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    bool held_ = false;
    sigset_t saved_{};  // the mask in force before
};
