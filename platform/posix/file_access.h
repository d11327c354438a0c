#pragma once
// The file access of a game directory on a POSIX system: the directory is
// opened once, and every name is taken relative to that descriptor (openat,
// fstatat, renameat, ...), so that nothing relies on the process's current
// directory. Locks are open-file-description locks (fcntl F_OFD_SETLK),
// which conflict with the classic record locks that the game takes.

#include <map>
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
// searchable): its descriptor (an O_PATH one, which opening needs no right
// to), or the failure, which names `name`.
FileResult<int> openDirectory(int from, const std::string& name, SearchCheck check = SearchCheck::now);

// Done when the running account may search the directory `directory`; the
// failure names `name`.
FileResult<> checkSearchable(int directory, const std::string& name);

class PosixFileAccess final : public FileAccess {
public:
    // The access to the directory `directory` (a descriptor from
    // openDirectory, which the access takes over; kCurrentDirectory opens
    // the current directory now). `copy`: how records reach a file.
    explicit PosixFileAccess(int directory = kCurrentDirectory, RecordCopy copy = RecordCopy::processMemory);
    ~PosixFileAccess() override;
    PosixFileAccess(const PosixFileAccess&) = delete;
    PosixFileAccess& operator=(const PosixFileAccess&) = delete;

    // Whether the directory was opened.
    bool isOpen() const { return directory_ >= 0; }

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
    RecordWriteCuts recordWriteCuts() const override;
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
    // What a call on `file` that failed with errno `error` answers.
    FileFailure failureOn(FileHandle file, int error) const;
    // The names given to `from` move to `to`.
    void renamed(const std::string& from, const std::string& to);

    int directory_ = -1;
    RecordCopy copy_;
    std::map<FileHandle, std::string> names_;  // each open file's name, for its failures
};

}  // namespace orbitrant
