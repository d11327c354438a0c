#pragma once
// A FileAccess for tests that passes every call to another access (the
// game directory's) but can make chosen calls fail or come up short; the
// store takes it through GameFiles::through.
//
//   FaultyFileAccess files(dir.access());
//   PlanetStore store(dir.files().through(files));
//   files.failCall(FileOperation::rename, 1);                   // first rename fails
//   files.failCall(FileOperation::writeRecords, 0, "ZORVELIX"); // every record write to ZORVELIX.*
//   files.shortenCall(FileOperation::readAt, 2, 10);            // second read moves 10 bytes
//   files.failCall(FileOperation::lock, 1, "", FailureKind::heldByAnother);  // the first lock is held by another

#include <map>
#include <string>
#include <vector>

#include "platform/file_access.h"

namespace orbitrant {

enum class FileOperation {
    open,
    close,
    status,
    readAt,
    writeAt,
    read,
    writeRecords,
    sync,
    syncData,
    startSync,
    rename,
    renameNew,
    link,
    remove,
    lock,
    listDirectory,
};

class FaultyFileAccess final : public ForwardingFileAccess {
public:
    explicit FaultyFileAccess(FileAccess& next);
    FaultyFileAccess(const FaultyFileAccess&) = delete;
    FaultyFileAccess& operator=(const FaultyFileAccess&) = delete;

    // Makes the `nth` matching call of `operation` (1 = the next one; 0 =
    // every one) fail (or write no record) with a failure of kind `kind`,
    // which names the call's file as the access would (for rename, link and
    // renameNew the name being made). A call matches when the file's name
    // contains `nameContains` (the name it was opened by; for rename either
    // name, for link the handle's or the new one); an empty text matches
    // every call. `code` is the system's code that the failure carries (its
    // reason, for FailureKind::other).
    void failCall(FileOperation operation, int nth, const std::string& nameContains = "",
                  FailureKind kind = FailureKind::io, int code = 0);
    // Makes the `nth` matching readAt, writeAt or read move at most `bytes`
    // bytes (0: a transfer of no bytes); a writeRecords writes only the
    // records that fit wholly in `bytes` and then fails.
    void shortenCall(FileOperation operation, int nth, std::size_t bytes, const std::string& nameContains = "");
    // Forgets every fault (the counts stay).
    void clearFaults();

    // How many calls of `operation` were made (on names containing
    // `nameContains`).
    int calls(FileOperation operation, const std::string& nameContains = "") const;
    // Bytes written through writeAt and writeRecords to files whose name
    // contains `nameContains`.
    std::size_t bytesWritten(const std::string& nameContains = "") const;
    // Every call so far, in order, with the name of its file (the name a
    // handle was opened or renamed to; for rename and link both names, with
    // a line feed between them).
    struct LoggedCall {
        FileOperation operation;
        std::string name;
    };
    std::vector<LoggedCall> callLog() const;

    FileResult<FileHandle> open(const std::string& path, OpenMode mode) override;
    FileResult<> close(FileHandle fd) override;
    FileResult<FileStatus> status(FileHandle fd) override;
    FileResult<FileStatus> statusOf(const std::string& path) override;
    FileResult<std::size_t> readAt(FileHandle fd, void* buffer, std::size_t count, std::int64_t offset) override;
    FileResult<std::size_t> writeAt(FileHandle fd, const void* buffer, std::size_t count,
                                    std::int64_t offset) override;
    FileResult<std::size_t> read(FileHandle fd, void* buffer, std::size_t count) override;
    RecordsWritten writeRecords(FileHandle fd, std::span<const RecordWrite> records) override;
    FileResult<> sync(FileHandle fd) override;
    FileResult<> syncData(FileHandle fd) override;
    FileResult<> startSync(FileHandle fd) override;
    FileResult<> rename(const std::string& from, const std::string& to) override;
    FileResult<> link(FileHandle fd, const std::string& to) override;
    FileResult<> renameNew(const std::string& from, const std::string& to) override;
    FileResult<> remove(const std::string& path) override;
    FileResult<> tryLock(FileHandle fd, LockKind kind, ByteRange range) override;
    FileResult<std::vector<std::string>> listDirectory(const std::string& folder) override;

private:
    struct Fault {
        FileOperation operation;
        int nth;
        std::string nameContains;
        bool shorten;
        FailureKind kind;
        std::size_t bytes;
        int code = 0;
        int seen = 0;
    };
    struct Call {
        FileOperation operation;
        std::string name;
        std::size_t written;
    };
    // The fault that applies to this call, or nullptr. Records the call.
    const Fault* check(FileOperation operation, const std::string& name, const std::string& otherName = "");
    // A transfer of at most `count` bytes as the fault allows, or the
    // failure it injects on `name`.
    static FileResult<std::size_t> allowed(const Fault* fault, std::size_t count, const std::string& name);
    // The failure that `fault` injects into a call on `name`.
    static FileFailure injected(const Fault& fault, const std::string& name);
    // The name a handle was opened by, as the log gives it.
    std::string loggedName(FileHandle fd) const;

    std::vector<Fault> faults_;
    std::vector<Call> log_;
    std::map<FileHandle, std::string> names_;
};

}  // namespace orbitrant
