#include "platform/posix/record_writes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/posix/system_failure.h"

namespace orbitrant {

namespace {

// Why a record was not written: an errno value, or this when the record no
// longer lies wholly inside the file.
constexpr int kPastEnd = -1;

// Segments per process_vm_writev or readv call.
constexpr std::size_t kSegments = IOV_MAX < 1024 ? IOV_MAX : 1024;

off_t endOf(const RecordWrite& record) { return record.offset + static_cast<off_t>(record.length); }

off_t fileLength(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

// Records written whole by pwrite, each after a check of the file's length;
// `error` tells why the next one was not.
std::size_t writeOneByOne(int fd, std::span<const RecordWrite> records, int& error) {
    std::size_t written = 0;
    for (const RecordWrite& record : records) {
        const off_t length = fileLength(fd);
        if (length < 0) {
            error = errno;
            return written;
        }
        if (endOf(record) > length) {
            error = kPastEnd;
            return written;
        }
        const auto* at = record.bytes;
        std::size_t left = record.length;
        off_t offset = record.offset;
        while (left > 0) {
            const ssize_t moved = ::pwrite(fd, at, left, offset);
            if (moved < 0 && errno == EINTR) continue;
            if (moved <= 0) {
                error = moved == 0 ? EIO : errno;
                return written;
            }
            at += moved;
            left -= static_cast<std::size_t>(moved);
            offset += moved;
        }
        ++written;
    }
    return written;
}

// A MAP_SHARED mapping of part of a file, taken away when it goes.
class Mapping {
public:
    Mapping(int fd, off_t from, off_t to) {
        const off_t page = ::sysconf(_SC_PAGESIZE);
        start_ = from / page * page;
        length_ = static_cast<std::size_t>(to - start_);
        void* address = ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, start_);
        if (address != MAP_FAILED) base_ = static_cast<std::uint8_t*>(address);
    }
    ~Mapping() {
        if (base_ != nullptr) ::munmap(base_, length_);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    bool valid() const { return base_ != nullptr; }
    void* at(off_t offset) const { return base_ + (offset - start_); }

private:
    std::uint8_t* base_ = nullptr;
    off_t start_ = 0;
    std::size_t length_ = 0;
};

enum class Copy { done, stopped, unavailable };

// How many of `records` a copy of `moved` bytes wrote whole (a partial copy
// ends at a page boundary, possibly inside a record).
std::size_t wholeRecords(std::span<const RecordWrite> records, std::size_t moved) {
    std::size_t whole = 0;
    while (whole < records.size() && moved >= records[whole].length) {
        moved -= records[whole].length;
        ++whole;
    }
    return whole;
}

// Copies up to kSegments records into the mapping with process_vm_writev on
// the program itself; `written` counts the records copied whole.
Copy copyByProcessMemory(const Mapping& mapping, std::span<const RecordWrite> records, std::size_t& written) {
    std::array<iovec, kSegments> local;
    std::array<iovec, kSegments> remote;
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        local[i] = {const_cast<std::uint8_t*>(records[i].bytes), records[i].length};
        remote[i] = {mapping.at(records[i].offset), records[i].length};
        wanted += records[i].length;
    }
    const auto count = static_cast<unsigned long>(records.size());
    ssize_t moved;
    do {
        moved = ::process_vm_writev(::getpid(), local.data(), count, remote.data(), count, 0);
    } while (moved < 0 && errno == EINTR);
    if (moved < 0 && (errno == ENOSYS || errno == EPERM)) return Copy::unavailable;
    written = wholeRecords(records, moved < 0 ? 0 : static_cast<std::size_t>(moved));
    if (written == records.size() && static_cast<std::size_t>(moved) == wanted) return Copy::done;
    if (moved >= 0) errno = EFAULT;
    return Copy::stopped;
}

// A pipe whose two ends close when it goes.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            ends_[0] = ends_[1] = -1;
            return;
        }
        // Room for a batch at once; the writing end never waits.
        ::fcntl(ends_[1], F_SETPIPE_SZ, 1 << 20);
        const int size = ::fcntl(ends_[1], F_GETPIPE_SZ);
        capacity_ = size > 0 ? static_cast<std::size_t>(size) : 4096;
        ::fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        if (ends_[0] >= 0) ::close(ends_[0]);
        if (ends_[1] >= 0) ::close(ends_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool valid() const { return ends_[0] >= 0; }
    int reading() const { return ends_[0]; }
    int writing() const { return ends_[1]; }
    std::size_t capacity() const { return capacity_; }

private:
    int ends_[2];
    std::size_t capacity_ = 0;
};

// Copies up to kSegments records into the mapping through a pipe: their
// bytes go into it with one writev and come out with one readv into the
// mapping, one segment per record. A pipe left holding bytes after a failure
// is not used again.
Copy copyThroughPipe(const Mapping& mapping, std::span<const RecordWrite> records, std::size_t& written) {
    written = 0;
    Pipe pipe;
    if (!pipe.valid()) return Copy::stopped;
    std::array<iovec, kSegments> local;
    std::array<iovec, kSegments> remote;
    while (written < records.size()) {
        // As many records as the pipe holds at once (at least one).
        std::size_t count = 0;
        std::size_t bytes = 0;
        while (written + count < records.size() &&
               (count == 0 || bytes + records[written + count].length <= pipe.capacity() / 2)) {
            const RecordWrite& record = records[written + count];
            local[count] = {const_cast<std::uint8_t*>(record.bytes), record.length};
            remote[count] = {mapping.at(record.offset), record.length};
            bytes += record.length;
            ++count;
        }
        ssize_t put;
        do {
            put = ::writev(pipe.writing(), local.data(), static_cast<int>(count));
        } while (put < 0 && errno == EINTR);
        if (put != static_cast<ssize_t>(bytes)) {
            if (put >= 0) errno = EIO;
            return Copy::stopped;
        }
        ssize_t moved;
        do {
            moved = ::readv(pipe.reading(), remote.data(), static_cast<int>(count));
        } while (moved < 0 && errno == EINTR);
        const std::size_t whole = wholeRecords(records.subspan(written, count), moved < 0 ? 0 : static_cast<std::size_t>(moved));
        written += whole;
        if (whole < count || moved != static_cast<ssize_t>(bytes)) {
            if (moved >= 0) errno = EFAULT;
            return Copy::stopped;
        }
    }
    return Copy::done;
}

Copy copyInto(const Mapping& mapping, std::span<const RecordWrite> records, std::size_t& written, RecordCopy& copy) {
    if (copy == RecordCopy::processMemory) {
        const Copy copied = copyByProcessMemory(mapping, records, written);
        if (copied != Copy::unavailable) return copied;
        copy = RecordCopy::pipe;  // refused now, refused for the rest of the run
    }
    return copyThroughPipe(mapping, records, written);
}

// Why `record` could not be copied into the mapping, which covers the file
// up to `mappedEnd`: kPastEnd when the file no longer reaches that far (it was
// shortened meanwhile: a copy that faults where the file ended may stop
// records before the one that lies past the end); else what the file system
// says when asked for room for the record's bytes (ENOSPC, EDQUOT, EIO), with
// the file's length kept; 0 when it gives the room, so that the copy can be
// tried again.
int reasonForFailure(int fd, const RecordWrite& record, off_t mappedEnd, int copyError) {
    const off_t length = fileLength(fd);
    if (length >= 0 && (endOf(record) > length || mappedEnd > length)) return kPastEnd;
    if (copyError != EFAULT) return copyError;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, record.offset, static_cast<off_t>(record.length)) == 0) return 0;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return EIO;
    return errno;
}

}  // namespace

RecordsWritten writeRecordsInPlace(int fd, const std::string& name, std::span<const RecordWrite> records,
                                   RecordCopy& copy) {
    RecordsWritten result;
    if (records.empty()) return result;
    const auto stopped = [&](int error) {
        result.failure = error == kPastEnd ? FileFailure::of(FailureKind::pastEnd, name) : failureOfErrno(error, name);
        return result;
    };
    // Records past the end of the file are never written: the mapping covers
    // the records up to the first that does not lie inside the file.
    const off_t length = fileLength(fd);
    if (length < 0) return stopped(errno);
    std::size_t inside = 0;
    off_t from = records[0].offset;
    off_t to = 0;
    while (inside < records.size() && endOf(records[inside]) <= length) {
        from = std::min(from, records[inside].offset);
        to = std::max(to, endOf(records[inside]));
        ++inside;
    }
    if (inside > 0) {
        const Mapping mapping(fd, from, to);
        if (!mapping.valid()) {
            int error = 0;
            result.count = writeOneByOne(fd, records, error);
            return result.count == records.size() ? result : stopped(error);
        }
        bool retried = false;
        while (result.count < inside) {
            const std::size_t batch = std::min(kSegments, inside - result.count);
            std::size_t copied = 0;
            if (copyInto(mapping, records.subspan(result.count, batch), copied, copy) == Copy::done) {
                result.count += batch;
                continue;
            }
            result.count += copied;
            const int reason = reasonForFailure(fd, records[result.count], to, errno);
            // Room was found for the record after all: once more.
            if (reason == 0 && !retried) {
                retried = true;
                continue;
            }
            return stopped(reason == 0 ? EIO : reason);
        }
    }
    if (result.count < records.size()) return stopped(kPastEnd);
    return result;
}

RecordCopy availableRecordCopy(RecordCopy copy) {
    if (copy != RecordCopy::processMemory) return copy;
    std::uint8_t from = 1;
    std::uint8_t to = 0;
    iovec local{&from, 1};
    iovec remote{&to, 1};
    ssize_t moved;
    do {
        moved = ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0);
    } while (moved < 0 && errno == EINTR);
    return moved < 0 && (errno == ENOSYS || errno == EPERM) ? RecordCopy::pipe : copy;
}

}  // namespace orbitrant
