#pragma once
// The file access of a game directory on a POSIX system: the directory is
// opened once, and every name is taken relative to that descriptor (openat,
// fstatat, renameat, ...), so that nothing relies on the process's current
// directory. Locks are open-file-description locks (fcntl F_OFD_SETLK),
// which conflict with the classic record locks that the game takes.

#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/posix/record_writes.h"

namespace orbitrant {

// The descriptor that stands for the process's current directory.
inline constexpr int kCurrentDirectory = -100;  // AT_FDCWD

// When a directory's right to be searched is checked.
enum class SearchCheck {
    now,    // by openDirectory()
    later,  // by the caller, with checkSearchable() (after the account the
            // run works as was taken: platform/posix/account_switch.h)
};

// Opens the directory `name`, relative to the directory `from`, as the game
// directory (chdir(2)'s rules: it must exist, be a directory and be
// searchable): a descriptor (an O_PATH one, which opening needs no right to),
// or -1 with errno set.
int openDirectory(int from, const std::string& name, SearchCheck check = SearchCheck::now);

// 0 when the running account may search the directory `directory`, else -1
// with errno set.
int checkSearchable(int directory);

class PosixFileAccess final : public FileAccess {
public:
    // The access to the directory `directory` (a descriptor from
    // openDirectory, which the access takes over; kCurrentDirectory opens
    // the current directory now). `copy`: how records reach a file.
    explicit PosixFileAccess(int directory = kCurrentDirectory, RecordCopy copy = RecordCopy::processMemory);
    ~PosixFileAccess() override;
    PosixFileAccess(const PosixFileAccess&) = delete;
    PosixFileAccess& operator=(const PosixFileAccess&) = delete;

    // Whether the directory was opened (errno tells why not).
    bool isOpen() const { return directory_ >= 0; }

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
    int directory_ = -1;
    RecordCopy copy_;
};

}  // namespace orbitrant
