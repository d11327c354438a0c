#pragma once
// A FileAccess for tests that passes every call to the real POSIX access but
// can make chosen calls fail or come up short. Building one puts it in
// force (setFileAccess); destroying it puts the real access back.
//
//   FaultyFileAccess files;
//   files.failCall(FileOperation::rename, 1);              // first rename fails
//   files.failCall(FileOperation::writeAt, 0, "ZORVELIX"); // every write to ZORVELIX.*
//   files.shortenCall(FileOperation::readAt, 2, 10);       // second read moves 10 bytes

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "data/file_access.h"

enum class FileOperation { open, close, size, readAt, writeAt, read, sync, rename, remove, listDirectory };

class FaultyFileAccess final : public FileAccess {
public:
    FaultyFileAccess();
    ~FaultyFileAccess() override;
    FaultyFileAccess(const FaultyFileAccess&) = delete;
    FaultyFileAccess& operator=(const FaultyFileAccess&) = delete;

    // Makes the `nth` matching call of `operation` (1 = the next one; 0 =
    // every one) fail: -1 with errno `error`. A call matches when the file's
    // name contains `nameContains` (the name it was opened by; for rename
    // either name); an empty text matches every call.
    void failCall(FileOperation operation, int nth, const std::string& nameContains = "", int error = EIO);
    // Makes the `nth` matching readAt, writeAt or read move at most `bytes`
    // bytes (0: a transfer of no bytes).
    void shortenCall(FileOperation operation, int nth, std::size_t bytes, const std::string& nameContains = "");
    // Forgets every fault (the counts stay).
    void clearFaults();

    // How many calls of `operation` were made (on names containing
    // `nameContains`).
    int calls(FileOperation operation, const std::string& nameContains = "") const;
    // Bytes written through writeAt to files whose name contains `nameContains`.
    std::size_t bytesWritten(const std::string& nameContains = "") const;

    int open(const std::string& path, int flags, mode_t mode) override;
    int close(int fd) override;
    off_t size(int fd) override;
    ssize_t readAt(int fd, void* buffer, std::size_t count, off_t offset) override;
    ssize_t writeAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
    ssize_t read(int fd, void* buffer, std::size_t count) override;
    int sync(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int remove(const std::string& path) override;
    std::vector<std::string> listDirectory() override;
    bool isRegularFile(int fd) override;

private:
    struct Fault {
        FileOperation operation;
        int nth;
        std::string nameContains;
        bool shorten;
        int error;
        std::size_t bytes;
        int seen = 0;
    };
    struct Call {
        FileOperation operation;
        std::string name;
        std::size_t written;
    };
    // The fault that applies to this call, or nullptr. Records the call.
    const Fault* check(FileOperation operation, const std::string& name, const std::string& otherName = "");
    std::string nameOf(int fd) const;

    FileAccess& real_;
    std::vector<Fault> faults_;
    std::vector<Call> log_;
    std::map<int, std::string> names_;
};
