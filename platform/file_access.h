#pragma once
// The files and locks of the game directory, behind one seam: the store and
// the reports reach every file through a FileAccess made for one directory,
// so that tests can run them over files in memory, or make any call fail or
// come up short. Names are taken relative to that directory (an absolute
// name stands for itself). A failed call leaves the system's reason in
// errno, as the operator is told it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orbitrant {

// An open file, as the access that opened it hands it out.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

enum class OpenMode {
    read,       // an existing file, for reading
    readWrite,  // an existing file, for reading and writing
    replace,    // a file for reading and writing, made empty or created (only
                // the owner may use a new one); never through a symbolic link
    createNew,  // as replace, but only when no file of the name exists
    readWriteEntry,  // as readWrite, but never through a symbolic link: a
                     // link under the name is refused (ELOOP)
};

enum class FileKind {
    regular,
    directory,
    symbolicLink,  // only as a name's own entry: see FileAccess::statusOfEntry
    other,         // a FIFO, a device, a socket
};

// Who owns a file and what its permissions allow, in the terms of the
// system; only the access that read it makes sense of it.
struct FileOwnership {
    std::uint64_t owner = 0;
    std::uint64_t group = 0;
    std::uint32_t permissions = 0;
};

// What the system tells of a file.
struct FileStatus {
    // The file's identity: device and inode (on Windows the volume serial
    // number and the file index).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    FileKind kind = FileKind::regular;
    FileOwnership ownership;
    // The file itself forbids writing: no write permission for anyone
    // (POSIX), or the read-only attribute (Windows).
    bool readOnly = false;

    bool isRegular() const { return kind == FileKind::regular; }
    // The same file: the same identity.
    bool sameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

// Whether the running account may take what a file holds as its own.
enum class FileTrust {
    own,               // made by the account the program works as, and
                       // writable by no one else
    otherOwner,        // made by another account
    writableByOthers,  // the account's, but others may write it too
};

// How a call went, as a value: done, or the system's code for its failure
// (an errno value).
struct CallResult {
    int code = 0;

    bool done() const { return code == 0; }
};

enum class LockKind { shared, exclusive };

// Bytes of a file; a length of 0 reaches from `start` to the end of the file
// and beyond.
struct ByteRange {
    std::int64_t start = 0;
    std::int64_t length = 0;

    static constexpr ByteRange wholeFile() { return {0, 0}; }
};

// One record's changed bytes: `length` bytes from `bytes`, to go to `offset`.
struct RecordWrite {
    std::int64_t offset = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

class FileAccess {
public:
    virtual ~FileAccess() = default;
    // Opens `name`: a handle, or kNoFile with errno set. An existing file is
    // opened without waiting on it (a FIFO without a writer, a device).
    virtual FileHandle open(const std::string& name, OpenMode mode) = 0;
    virtual int close(FileHandle file) = 0;
    // The status of an open file and of a name (following symbolic links);
    // nothing (errno set) when the call fails.
    virtual std::optional<FileStatus> status(FileHandle file) = 0;
    virtual std::optional<FileStatus> statusOf(const std::string& name) = 0;
    // The status of the entry `name` itself: a symbolic link is not followed
    // but told as one (FileKind::symbolicLink).
    virtual std::optional<FileStatus> statusOfEntry(const std::string& name) = 0;
    // Reads or writes at `offset`: the bytes moved, or -1.
    virtual std::int64_t readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) = 0;
    virtual std::int64_t writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) = 0;
    // Reads at the file's position and moves it on.
    virtual std::int64_t read(FileHandle file, void* buffer, std::size_t count) = 0;
    // Writes each record's bytes as a write of its own, in order, and never
    // beyond the end of the file: a record that no longer lies wholly inside
    // the file is not written. The number of records written whole; fewer
    // than asked (errno set) when one could not be written, and nothing after
    // it was written.
    virtual std::size_t writeRecords(FileHandle file, std::span<const RecordWrite> records) = 0;
    // Makes the file's contents durable.
    virtual int sync(FileHandle file) = 0;
    // Makes the file's bytes durable, without waiting for what only tells of
    // them (its times): fdatasync, FlushFileBuffers.
    virtual CallResult syncData(FileHandle file) = 0;
    // Makes the game directory durable, so that renames in it last.
    virtual int syncDirectory() = 0;
    // Puts the file of `from` under the name `to`, replacing what was there.
    virtual int rename(const std::string& from, const std::string& to) = 0;
    // Gives the open file the second name `to`, which must not exist
    // (EEXIST when anything stands there; a link is neither followed nor
    // replaced). The file is the one the handle holds, whatever its name
    // leads to now.
    virtual int link(FileHandle file, const std::string& to) = 0;
    // Puts the file of `from` under the name `to` only when nothing stands
    // there yet: EEXIST when anything does (a link is neither followed nor
    // replaced).
    virtual CallResult renameNew(const std::string& from, const std::string& to) = 0;
    virtual int remove(const std::string& name) = 0;
    // Gives the open file the owner, group and permissions of `like`, as far
    // as the running user may: owner and group where it may set them, else
    // the group alone, else neither; then the read and write permissions
    // alone (never an execute, set-user-ID, set-group-ID or sticky bit).
    virtual int copyOwnership(FileHandle file, const FileStatus& like) = 0;
    // What the running account may make of a file whose status this access
    // gave. A system whose files tell no owner trusts them all.
    virtual FileTrust trustOf(const FileStatus& file) = 0;
    // A lock of the open file's own (not of the process): 0 when it is
    // held, -1 with errno EAGAIN when another holder stands in its way, -1
    // with another errno when the call failed. Never waits. Locks of two
    // handles conflict as those of two programs do.
    virtual int tryLock(FileHandle file, LockKind kind, ByteRange range) = 0;
    virtual int unlock(FileHandle file, ByteRange range) = 0;
    // The names in `folder` (empty: the game directory); none when it cannot
    // be read.
    virtual std::vector<std::string> listDirectory(const std::string& folder) = 0;
    // The file that `name` stands for: `name` itself when it is no symbolic
    // link (or does not exist); when it is one, the name of the file it
    // finally leads to (absolute, or relative to the game directory), or
    // nothing (errno set) when it leads nowhere.
    virtual std::optional<std::string> followLinks(const std::string& name) = 0;
};

// Passes every call to another access: the base of wrappers that change a
// few calls.
class ForwardingFileAccess : public FileAccess {
public:
    explicit ForwardingFileAccess(FileAccess& next) : next_(next) {}

    FileHandle open(const std::string& name, OpenMode mode) override { return next_.open(name, mode); }
    int close(FileHandle file) override { return next_.close(file); }
    std::optional<FileStatus> status(FileHandle file) override { return next_.status(file); }
    std::optional<FileStatus> statusOf(const std::string& name) override { return next_.statusOf(name); }
    std::optional<FileStatus> statusOfEntry(const std::string& name) override { return next_.statusOfEntry(name); }
    std::int64_t readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override {
        return next_.readAt(file, buffer, count, offset);
    }
    std::int64_t writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) override {
        return next_.writeAt(file, buffer, count, offset);
    }
    std::int64_t read(FileHandle file, void* buffer, std::size_t count) override {
        return next_.read(file, buffer, count);
    }
    std::size_t writeRecords(FileHandle file, std::span<const RecordWrite> records) override {
        return next_.writeRecords(file, records);
    }
    int sync(FileHandle file) override { return next_.sync(file); }
    CallResult syncData(FileHandle file) override { return next_.syncData(file); }
    int syncDirectory() override { return next_.syncDirectory(); }
    int rename(const std::string& from, const std::string& to) override { return next_.rename(from, to); }
    int link(FileHandle file, const std::string& to) override { return next_.link(file, to); }
    CallResult renameNew(const std::string& from, const std::string& to) override {
        return next_.renameNew(from, to);
    }
    int remove(const std::string& name) override { return next_.remove(name); }
    int copyOwnership(FileHandle file, const FileStatus& like) override { return next_.copyOwnership(file, like); }
    FileTrust trustOf(const FileStatus& file) override { return next_.trustOf(file); }
    int tryLock(FileHandle file, LockKind kind, ByteRange range) override { return next_.tryLock(file, kind, range); }
    int unlock(FileHandle file, ByteRange range) override { return next_.unlock(file, range); }
    std::vector<std::string> listDirectory(const std::string& folder) override {
        return next_.listDirectory(folder);
    }
    std::optional<std::string> followLinks(const std::string& name) override { return next_.followLinks(name); }

protected:
    FileAccess& next() { return next_; }

private:
    FileAccess& next_;
};

// The name under which a file of the game directory is opened: an existing
// entry whose name equals `upperName` without regard to letter case (the
// upper-case name itself when it exists), else `upperName`, under which a new
// file is created.
std::string resolveFileName(FileAccess& files, std::string_view upperName);

// Opens an existing file by name (OpenMode::read or readWrite) without ever
// waiting on it: the handle when it is a regular file, else kNoFile with
// errno (EISDIR for a directory, EINVAL for a file of another kind).
FileHandle openRegularFile(FileAccess& files, const std::string& name, OpenMode mode);

// Reads exactly `count` bytes at `offset`, continuing after short reads;
// true when all arrived.
bool readFully(FileAccess& files, FileHandle file, void* buffer, std::size_t count, std::int64_t offset);
// Writes exactly `count` bytes at `offset`, continuing after short writes;
// true when all were written.
bool writeFully(FileAccess& files, FileHandle file, const void* buffer, std::size_t count, std::int64_t offset);

}  // namespace orbitrant
