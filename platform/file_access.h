#pragma once
// The file access of the data layer and of the reports, behind one seam so
// that tests can make any call fail or come up short. Files are plain POSIX
// descriptors in the current directory.

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbitrant {

// What fstat(2) or stat(2) tells of a file.
struct FileStatus {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;

    bool isRegular() const;
    // The same file: the same inode on the same device.
    bool sameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

enum class LockKind { shared, exclusive };

// Bytes of a file; a length of 0 reaches from `start` to the end of the file
// and beyond.
struct ByteRange {
    off_t start = 0;
    off_t length = 0;

    static constexpr ByteRange wholeFile() { return {0, 0}; }
};

// One record's changed bytes: `length` bytes from `bytes`, to go to `offset`.
struct RecordWrite {
    off_t offset = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

class FileAccess {
public:
    virtual ~FileAccess() = default;
    // open(2): a descriptor, or -1 with errno set.
    virtual int open(const std::string& path, int flags, mode_t mode) = 0;
    virtual int close(int fd) = 0;
    // fstat(2) and stat(2); nothing (errno set) when the call fails.
    virtual std::optional<FileStatus> status(int fd) = 0;
    virtual std::optional<FileStatus> statusOf(const std::string& path) = 0;
    // pread(2) / pwrite(2): the bytes moved, or -1.
    virtual ssize_t readAt(int fd, void* buffer, std::size_t count, off_t offset) = 0;
    virtual ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
    // read(2) at the file position.
    virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
    // Writes each record's bytes as a write of its own, in order, and never
    // beyond the end of the file: a record that no longer lies wholly inside
    // the file is not written. The number of records written whole; fewer
    // than asked (errno set) when one could not be written, and nothing after
    // it was written.
    virtual std::size_t writeRecords(int fd, std::span<const RecordWrite> records) = 0;
    virtual int sync(int fd) = 0;
    // fsync(2) of the current directory, so that renames in it last.
    virtual int syncDirectory() = 0;
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual int link(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& path) = 0;
    // fchown(2) and fchmod(2).
    virtual int changeOwner(int fd, uid_t owner, gid_t group) = 0;
    virtual int changeMode(int fd, mode_t mode) = 0;
    // An open-file-description lock (fcntl F_OFD_SETLK): 0 when it is held,
    // -1 with errno EAGAIN when another holder stands in its way, -1 with
    // another errno when the call failed. Never waits.
    virtual int tryLock(int fd, LockKind kind, ByteRange range) = 0;
    virtual int unlock(int fd, ByteRange range) = 0;
    // The names in the current directory.
    virtual std::vector<std::string> listDirectory() = 0;
};

// Passes every call to another access: the base of wrappers that change a
// few calls.
class ForwardingFileAccess : public FileAccess {
public:
    explicit ForwardingFileAccess(FileAccess& next) : next_(next) {}

    int open(const std::string& path, int flags, mode_t mode) override { return next_.open(path, flags, mode); }
    int close(int fd) override { return next_.close(fd); }
    std::optional<FileStatus> status(int fd) override { return next_.status(fd); }
    std::optional<FileStatus> statusOf(const std::string& path) override { return next_.statusOf(path); }
    ssize_t readAt(int fd, void* buffer, std::size_t count, off_t offset) override {
        return next_.readAt(fd, buffer, count, offset);
    }
    ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
        return next_.writeAt(fd, buffer, count, offset);
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override { return next_.read(fd, buffer, count); }
    std::size_t writeRecords(int fd, std::span<const RecordWrite> records) override {
        return next_.writeRecords(fd, records);
    }
    int sync(int fd) override { return next_.sync(fd); }
    int syncDirectory() override { return next_.syncDirectory(); }
    int rename(const std::string& from, const std::string& to) override { return next_.rename(from, to); }
    int link(const std::string& from, const std::string& to) override { return next_.link(from, to); }
    int remove(const std::string& path) override { return next_.remove(path); }
    int changeOwner(int fd, uid_t owner, gid_t group) override { return next_.changeOwner(fd, owner, group); }
    int changeMode(int fd, mode_t mode) override { return next_.changeMode(fd, mode); }
    int tryLock(int fd, LockKind kind, ByteRange range) override { return next_.tryLock(fd, kind, range); }
    int unlock(int fd, ByteRange range) override { return next_.unlock(fd, range); }
    std::vector<std::string> listDirectory() override { return next_.listDirectory(); }

protected:
    FileAccess& next() { return next_; }

private:
    FileAccess& next_;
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

// Opens an existing file by name without ever waiting on it (a FIFO, a
// device): the descriptor when it is a regular file, else -1 with errno
// (EISDIR for a directory, EINVAL for a file of another kind). `flags` is O_RDONLY or O_RDWR.
int openRegularFile(const std::string& path, int flags);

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

}  // namespace orbitrant
