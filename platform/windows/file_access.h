#pragma once
// The files and locks of the game directory on Windows: CreateFileW with
// sharing for reading, writing and deleting (the game keeps its files open),
// reads and writes at offsets, LockFileEx byte ranges, and replacements
// through MoveFileExW. Names are UTF-8 in the program and UTF-16 here.
//
// Windows has no openat: names are joined to the directory's absolute name.
// The access keeps the directory open for its life, without delete sharing,
// so that it cannot be renamed or removed meanwhile and the names stay true.
// No Windows handle leaves the access: a FileHandle is an index into its
// table of open files.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_access.h"

namespace orbitrant {

class WindowsFileAccess final : public FileAccess {
public:
    // The access to the directory `directory` (UTF-8, absolute).
    explicit WindowsFileAccess(const std::string& directory);
    ~WindowsFileAccess() override;
    WindowsFileAccess(const WindowsFileAccess&) = delete;
    WindowsFileAccess& operator=(const WindowsFileAccess&) = delete;

    // Whether the directory was opened.
    bool isOpen() const { return directoryHandle_ != nullptr; }

    FileResult<FileHandle> open(const std::string& name, OpenMode mode) override;
    FileResult<> close(FileHandle file) override;
    std::string nameOf(FileHandle file) const override;
    FileResult<FileStatus> status(FileHandle file) override;
    FileResult<FileStatus> statusOf(const std::string& name) override;
    FileResult<FileStatus> statusOfEntry(const std::string& name) override;
    FileResult<std::size_t> readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override;
    FileResult<std::size_t> writeAt(FileHandle file, const void* buffer, std::size_t count,
                                    std::int64_t offset) override;
    FileResult<std::size_t> read(FileHandle file, void* buffer, std::size_t count) override;
    RecordsWritten writeRecords(FileHandle file, std::span<const RecordWrite> records) override;
    // A WriteFile that a termination stops, stops between pages at most, as
    // a write on POSIX systems does.
    RecordWriteCuts recordWriteCuts() const override { return RecordWriteCuts::atPageBoundaries; }
    FileResult<> sync(FileHandle file) override;
    FileResult<> syncData(FileHandle file) override;
    FileResult<> startSync(FileHandle file) override;
    FileResult<> syncDirectory() override;
    FileResult<> rename(const std::string& from, const std::string& to) override;
    FileResult<> link(FileHandle file, const std::string& to) override;
    FileResult<> renameNew(const std::string& from, const std::string& to) override;
    FileResult<> remove(const std::string& name) override;
    FileResult<> copyOwnership(FileHandle file, const FileStatus& like) override;
    FileTrust trustOf(const FileStatus& file) override;
    FileResult<> tryLock(FileHandle file, LockKind kind, ByteRange range) override;
    FileResult<> unlock(FileHandle file, ByteRange range) override;
    FileResult<std::vector<std::string>> listDirectory(const std::string& folder) override;
    FileResult<std::string> followLinks(const std::string& name) override;

private:
    // A lock a handle holds. Windows neither merges nor splits the locks of
    // one handle (they stack, and each unlock must name a lock's own range),
    // so the access remembers each.
    struct HeldLock {
        std::uint64_t start;
        std::uint64_t length;
        LockKind kind;
    };
    struct Slot {
        void* handle = nullptr;  // a HANDLE; null: the slot is free
        std::string name;        // as it was opened (or renamed to since), for its failures
        std::int64_t position = 0;  // where read() goes on
        std::vector<HeldLock> locks;
    };

    // The open file `file`, or the failure of a call on a handle that is none.
    Expected<Slot*, FileFailure> slot(FileHandle file);
    // The UTF-16 path of `name`: joined to the directory unless absolute; the
    // failure when it cannot be one.
    FileResult<std::wstring> pathOf(const std::string& name) const;
    // The names given to `from` move to `to`.
    void renamed(const std::string& from, const std::string& to);

    std::wstring directory_;  // absolute, without a trailing separator
    void* directoryHandle_ = nullptr;
    std::vector<Slot> slots_;
};

}  // namespace orbitrant
