#pragma once
// The files and locks of the game directory on Windows: CreateFileW with
// sharing for reading, writing and deleting (the game keeps its files open),
// reads and writes at offsets, LockFileEx byte ranges, and replacements
// through MoveFileExW. Names are UTF-8 in the program and UTF-16 here.

#include <string>

#include "platform/file_access.h"

namespace orbitrant {

class WindowsFileAccess final : public FileAccess {
public:
    // The access to the directory `directory` (UTF-8, absolute).
    explicit WindowsFileAccess(const std::string& directory);
    ~WindowsFileAccess() override;
    WindowsFileAccess(const WindowsFileAccess&) = delete;
    WindowsFileAccess& operator=(const WindowsFileAccess&) = delete;

    FileHandle open(const std::string& name, OpenMode mode) override;
    int close(FileHandle file) override;
    std::optional<FileStatus> status(FileHandle file) override;
    std::optional<FileStatus> statusOf(const std::string& name) override;
    std::int64_t readAt(FileHandle file, void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t writeAt(FileHandle file, const void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t read(FileHandle file, void* buffer, std::size_t count) override;
    std::size_t writeRecords(FileHandle file, std::span<const RecordWrite> records) override;
    int sync(FileHandle file) override;
    int syncDirectory() override;
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& from, const std::string& to) override;
    int remove(const std::string& name) override;
    int copyOwnership(FileHandle file, const FileStatus& like) override;
    int tryLock(FileHandle file, LockKind kind, ByteRange range) override;
    int unlock(FileHandle file, ByteRange range) override;
    std::vector<std::string> listDirectory(const std::string& folder) override;
    std::optional<std::string> followLinks(const std::string& name) override;

private:
    std::string directory_;
};

}  // namespace orbitrant
