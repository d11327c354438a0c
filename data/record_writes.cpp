#include "data/record_writes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace orbitrant {

namespace {

// Segments per process_vm_writev call.
constexpr std::size_t kSegments = IOV_MAX < 1024 ? IOV_MAX : 1024;

off_t endOf(const RecordWrite& record) { return record.offset + static_cast<off_t>(record.length); }

off_t fileLength(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

// Records written whole by pwrite, each after a check of the file's length.
std::size_t writeOneByOne(int fd, std::span<const RecordWrite> records) {
    std::size_t written = 0;
    for (const RecordWrite& record : records) {
        const off_t length = fileLength(fd);
        if (length < 0) return written;
        if (endOf(record) > length) {
            errno = ENXIO;
            return written;
        }
        const auto* at = record.bytes;
        std::size_t left = record.length;
        off_t offset = record.offset;
        while (left > 0) {
            const ssize_t moved = ::pwrite(fd, at, left, offset);
            if (moved < 0 && errno == EINTR) continue;
            if (moved <= 0) {
                if (moved == 0) errno = EIO;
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
    Mapping(int fd, off_t from, off_t to) : page_(::sysconf(_SC_PAGESIZE)) {
        start_ = from / page_ * page_;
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

    // Faults the pages of a record that straddles a page boundary in,
    // writable, before any record is copied: its copy then meets no page
    // fault between its two parts, during which a kill would stop it half
    // done. A record within one page needs nothing: a fault on its page comes
    // before any of its bytes is copied. Where this is not available, the
    // copy faults the pages itself.
    void prepareForWriting(const RecordWrite& record) const {
        const off_t first = record.offset / page_ * page_;
        const off_t last = (endOf(record) - 1) / page_ * page_;
        if (first != last) ::madvise(at(first), static_cast<std::size_t>(last + page_ - first), MADV_POPULATE_WRITE);
    }

private:
    off_t page_;
    std::uint8_t* base_ = nullptr;
    off_t start_ = 0;
    std::size_t length_ = 0;
};

enum class Copy { done, stopped, unavailable };

// Copies up to kSegments records into the mapping in one call; `written`
// counts the records copied whole.
Copy copyInto(const Mapping& mapping, std::span<const RecordWrite> records, std::size_t& written) {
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
    // A partial copy ends at a segment's boundary: count the whole ones.
    std::size_t left = moved < 0 ? 0 : static_cast<std::size_t>(moved);
    written = 0;
    while (written < records.size() && left >= records[written].length) {
        left -= records[written].length;
        ++written;
    }
    if (written == records.size() && static_cast<std::size_t>(moved) == wanted) return Copy::done;
    if (moved >= 0 || errno == EFAULT) errno = ENXIO;  // beyond the end of the file
    return Copy::stopped;
}

}  // namespace

std::size_t writeRecordsInPlace(int fd, std::span<const RecordWrite> records) {
    if (records.empty()) return 0;
    // Records past the end of the file are never written: the mapping covers
    // the records up to the first that does not lie inside the file.
    const off_t length = fileLength(fd);
    if (length < 0) return 0;
    std::size_t inside = 0;
    off_t from = records[0].offset;
    off_t to = 0;
    while (inside < records.size() && endOf(records[inside]) <= length) {
        from = std::min(from, records[inside].offset);
        to = std::max(to, endOf(records[inside]));
        ++inside;
    }
    std::size_t written = 0;
    if (inside > 0) {
        const Mapping mapping(fd, from, to);
        if (!mapping.valid()) return writeOneByOne(fd, records);
        while (written < inside) {
            const std::size_t batch = std::min(kSegments, inside - written);
            for (std::size_t i = written; i < written + batch; ++i) mapping.prepareForWriting(records[i]);
            std::size_t copied = 0;
            switch (copyInto(mapping, records.subspan(written, batch), copied)) {
            case Copy::done:
                written += batch;
                break;
            case Copy::stopped:
                return written + copied;
            case Copy::unavailable:
                return written + writeOneByOne(fd, records.subspan(written));
            }
        }
    }
    if (written < records.size()) errno = ENXIO;
    return written;
}

}  // namespace orbitrant
