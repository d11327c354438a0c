#pragma once
// The files and locks of the game directory, behind one seam: the store and
// the reports reach every file through a FileAccess made for one directory,
// so that tests can run them over files in memory, or make any call fail or
// come up short. Names are taken relative to that directory (an absolute
// name stands for itself). Every call answers how it went: done (with its
// value), or the failure, made where the call failed (platform/file_failure.h).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_failure.h"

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
                     // link under the name is refused (FailureKind::loop)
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

// How a writeRecords() went: the records written whole, from the first, and
// why the next one was not written, when one was not.
struct RecordsWritten {
    std::size_t count = 0;
    std::optional<FileFailure> failure;

    bool done() const { return !failure; }
};

// Where a kill can stop one record's write of writeRecords() short.
enum class RecordWriteCuts {
    // Only where the record crosses a page of the file: the pages are
    // pinned before the copy, which then cannot fault inside one.
    atPageBoundaries,
    // At any byte: a copy into the file's pages that a fault inside a page
    // can stop.
    anywhere,
};

class FileAccess {
public:
    virtual ~FileAccess() = default;
    // Opens `name`. An existing file is opened without waiting on it (a FIFO
    // without a writer, a device).
    virtual FileResult<FileHandle> open(const std::string& name, OpenMode mode) = 0;
    virtual FileResult<> close(FileHandle file) = 0;
    // The name that an open file was opened under (or renamed to through
    // this access since), as its failures name it; empty for no open file.
    virtual std::string nameOf(FileHandle file) const = 0;
    // The status of an open file and of a name (following symbolic links).
    virtual FileResult<FileStatus> status(FileHandle file) = 0;
    virtual FileResult<FileStatus> statusOf(const std::string& name) = 0;
    // The status of the entry `name` itself: a symbolic link is not followed
    // but told as one (FileKind::symbolicLink).
    virtual FileResult<FileStatus> statusOfEntry(const std::string& name) = 0;
    // Reads or writes at `offset`: the bytes moved (0 when a read is at the
    // end of the file).
    virtual FileResult<std::size_t> readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) = 0;
    virtual FileResult<std::size_t> writeAt(FileHandle file, const void* buffer, std::size_t count,
                                            std::int64_t offset) = 0;
    // Reads at the file's position and moves it on.
    virtual FileResult<std::size_t> read(FileHandle file, void* buffer, std::size_t count) = 0;
    // Writes each record's bytes as a write of its own, in order, and never
    // beyond the end of the file: a record that no longer lies wholly inside
    // the file is not written (FailureKind::pastEnd). When one could not be
    // written, nothing after it was.
    virtual RecordsWritten writeRecords(FileHandle file, std::span<const RecordWrite> records) = 0;
    // Where a kill can cut a record that writeRecords() writes.
    virtual RecordWriteCuts recordWriteCuts() const = 0;
    // Makes the file's contents durable.
    virtual FileResult<> sync(FileHandle file) = 0;
    // Makes the file's bytes durable, without waiting for what only tells of
    // them (its times): fdatasync, FlushFileBuffers.
    virtual FileResult<> syncData(FileHandle file) = 0;
    // Starts writing the file's changed bytes to the disk and returns at
    // once, so that a syncData() after it waits less; it makes nothing
    // durable. Done without a word where the system starts no such writing.
    virtual FileResult<> startSync(FileHandle file) = 0;
    // Makes the game directory durable, so that renames in it last.
    virtual FileResult<> syncDirectory() = 0;
    // The calls that make a name: a failure names the name being made (`to`).
    // Puts the file of `from` under the name `to`, replacing what was there.
    virtual FileResult<> rename(const std::string& from, const std::string& to) = 0;
    // Gives the open file the second name `to`, which must not exist
    // (FailureKind::exists when anything stands there; a link is neither
    // followed nor replaced); FailureKind::notSupported where the file
    // system gives no second names. The file is the one the handle holds,
    // whatever its name leads to now.
    virtual FileResult<> link(FileHandle file, const std::string& to) = 0;
    // Puts the file of `from` under the name `to` only when nothing stands
    // there yet: FailureKind::exists when anything does (a link is neither
    // followed nor replaced).
    virtual FileResult<> renameNew(const std::string& from, const std::string& to) = 0;
    virtual FileResult<> remove(const std::string& name) = 0;
    // Gives the open file the owner, group and permissions of `like`, as far
    // as the running user may: owner and group where it may set them, else
    // the group alone, else neither; then the read and write permissions
    // alone (never an execute, set-user-ID, set-group-ID or sticky bit).
    virtual FileResult<> copyOwnership(FileHandle file, const FileStatus& like) = 0;
    // What the running account may make of a file whose status this access
    // gave. A system whose files tell no owner trusts them all.
    virtual FileTrust trustOf(const FileStatus& file) = 0;
    // A lock of the open file's own (not of the process): done when it is
    // held, FailureKind::heldByAnother when another holder stands in its
    // way. Never waits. Locks of two handles conflict as those of two
    // programs do.
    virtual FileResult<> tryLock(FileHandle file, LockKind kind, ByteRange range) = 0;
    virtual FileResult<> unlock(FileHandle file, ByteRange range) = 0;
    // The names in `folder` (empty: the game directory).
    virtual FileResult<std::vector<std::string>> listDirectory(const std::string& folder) = 0;
    // The file that `name` stands for: `name` itself when it is no symbolic
    // link (or does not exist); when it is one, the name of the file it
    // finally leads to (absolute, or relative to the game directory), which
    // a new file of the name takes where it does not exist yet; the failure
    // when the links cannot be followed (a loop, a link that cannot be read;
    // on Windows also a link to nothing, whose target cannot be asked).
    virtual FileResult<std::string> followLinks(const std::string& name) = 0;
};

// Passes every call to another access: the base of wrappers that change a
// few calls.
class ForwardingFileAccess : public FileAccess {
public:
    explicit ForwardingFileAccess(FileAccess& next) : next_(next) {}

    FileResult<FileHandle> open(const std::string& name, OpenMode mode) override { return next_.open(name, mode); }
    FileResult<> close(FileHandle file) override { return next_.close(file); }
    std::string nameOf(FileHandle file) const override { return next_.nameOf(file); }
    FileResult<FileStatus> status(FileHandle file) override { return next_.status(file); }
    FileResult<FileStatus> statusOf(const std::string& name) override { return next_.statusOf(name); }
    FileResult<FileStatus> statusOfEntry(const std::string& name) override { return next_.statusOfEntry(name); }
    FileResult<std::size_t> readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override {
        return next_.readAt(file, buffer, count, offset);
    }
    FileResult<std::size_t> writeAt(FileHandle file, const void* buffer, std::size_t count,
                                    std::int64_t offset) override {
        return next_.writeAt(file, buffer, count, offset);
    }
    FileResult<std::size_t> read(FileHandle file, void* buffer, std::size_t count) override {
        return next_.read(file, buffer, count);
    }
    RecordsWritten writeRecords(FileHandle file, std::span<const RecordWrite> records) override {
        return next_.writeRecords(file, records);
    }
    FileResult<> sync(FileHandle file) override { return next_.sync(file); }
    FileResult<> syncData(FileHandle file) override { return next_.syncData(file); }
    FileResult<> startSync(FileHandle file) override { return next_.startSync(file); }
    RecordWriteCuts recordWriteCuts() const override { return next_.recordWriteCuts(); }
    FileResult<> syncDirectory() override { return next_.syncDirectory(); }
    FileResult<> rename(const std::string& from, const std::string& to) override { return next_.rename(from, to); }
    FileResult<> link(FileHandle file, const std::string& to) override { return next_.link(file, to); }
    FileResult<> renameNew(const std::string& from, const std::string& to) override {
        return next_.renameNew(from, to);
    }
    FileResult<> remove(const std::string& name) override { return next_.remove(name); }
    FileResult<> copyOwnership(FileHandle file, const FileStatus& like) override {
        return next_.copyOwnership(file, like);
    }
    FileTrust trustOf(const FileStatus& file) override { return next_.trustOf(file); }
    FileResult<> tryLock(FileHandle file, LockKind kind, ByteRange range) override {
        return next_.tryLock(file, kind, range);
    }
    FileResult<> unlock(FileHandle file, ByteRange range) override { return next_.unlock(file, range); }
    FileResult<std::vector<std::string>> listDirectory(const std::string& folder) override {
        return next_.listDirectory(folder);
    }
    FileResult<std::string> followLinks(const std::string& name) override { return next_.followLinks(name); }

protected:
    FileAccess& next() { return next_; }
    const FileAccess& next() const { return next_; }

private:
    FileAccess& next_;
};

// The name under which a file of the game directory is opened: an existing
// entry whose name equals `upperName` without regard to letter case (the
// upper-case name itself when it exists), else `upperName`, under which a new
// file is created.
std::string resolveFileName(FileAccess& files, std::string_view upperName);

// Opens an existing file by name (OpenMode::read or readWrite) without ever
// waiting on it: the handle when it is a regular file; FailureKind::
// isDirectory for a directory, notRegular for a file of another kind.
FileResult<FileHandle> openRegularFile(FileAccess& files, const std::string& name, OpenMode mode);

// Reads exactly `count` bytes at `offset`, continuing after short and
// interrupted reads; FailureKind::pastEnd when the file ends before.
FileResult<> readFully(FileAccess& files, FileHandle file, void* buffer, std::size_t count, std::int64_t offset);
// Writes exactly `count` bytes at `offset`, continuing after short and
// interrupted writes; FailureKind::io for a write that moves nothing.
FileResult<> writeFully(FileAccess& files, FileHandle file, const void* buffer, std::size_t count,
                        std::int64_t offset);

}  // namespace orbitrant
