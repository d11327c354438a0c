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

    // Whether the directory was opened (errno tells why not).
    bool isOpen() const { return directoryHandle_ != nullptr; }

    FileHandle open(const std::string& name, OpenMode mode) override;
    int close(FileHandle file) override;
    std::optional<FileStatus> status(FileHandle file) override;
    std::optional<FileStatus> statusOf(const std::string& name) override;
    std::optional<FileStatus> statusOfEntry(const std::string& name) override;
    std::int64_t readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t read(FileHandle file, void* buffer, std::size_t count) override;
    std::size_t writeRecords(FileHandle file, std::span<const RecordWrite> records) override;
    int sync(FileHandle file) override;
    CallResult syncData(FileHandle file) override;
    int syncDirectory() override;
    int rename(const std::string& from, const std::string& to) override;
    int link(FileHandle file, const std::string& to) override;
    CallResult renameNew(const std::string& from, const std::string& to) override;
    int remove(const std::string& name) override;
    int copyOwnership(FileHandle file, const FileStatus& like) override;
    FileTrust trustOf(const FileStatus& file) override;
    int tryLock(FileHandle file, LockKind kind, ByteRange range) override;
    int unlock(FileHandle file, ByteRange range) override;
    std::vector<std::string> listDirectory(const std::string& folder) override;
    std::optional<std::string> followLinks(const std::string& name) override;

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
        std::int64_t position = 0;  // where read() goes on
        std::vector<HeldLock> locks;
    };

    Slot* slot(FileHandle file);
    // The UTF-16 path of `name`: joined to the directory unless absolute;
    // empty (errno set) when it cannot be one.
    std::wstring pathOf(const std::string& name) const;

    std::wstring directory_;  // absolute, without a trailing separator
    void* directoryHandle_ = nullptr;
    std::vector<Slot> slots_;
};

}  // namespace orbitrant
