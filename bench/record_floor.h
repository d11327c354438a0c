#pragma once
// The floor of the move's own way of writing records: nothing but what no
// move can do without. It reads TWPLAN.DAT, and writes the bytes that a move
// changes in each wanderer's record (bytes 88 to 137: the stocks, the
// sector, the active byte, moveCleared, the credits), each record as a
// segment of its own, through process_vm_writev(2) into a MAP_SHARED mapping
// of the file, as platform/posix/record_writes.cpp does. No lock, no
// settings, no journal, no sync, no report.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace record_floor {

inline constexpr std::size_t kRecordSize = 172;
inline constexpr std::size_t kCreatorOffset = 43;
inline constexpr std::size_t kFirstMoved = 88;  // colonistsOre
inline constexpr std::size_t kMovedBytes = 50;  // through the last byte of credits (137)
inline constexpr std::size_t kSectorOffset = 121;
inline constexpr std::size_t kSegments = IOV_MAX < 1024 ? IOV_MAX : 1024;
inline constexpr char kMarker[] = "Imagination";

// Moves the wanderers of `directory`'s TWPLAN.DAT that way; empty when done,
// else what failed (with errno telling why).
inline std::string writeMovedBytes(const std::string& directory) {
    const std::string name = directory + "/TWPLAN.DAT";
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return name;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return "fstat";
    const auto size = static_cast<std::size_t>(info.st_size);
    // Not zeroed first: the read fills it.
    const std::unique_ptr<std::uint8_t[]> file(new std::uint8_t[size]);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, file.get() + done, size - done, static_cast<off_t>(done));
        if (got <= 0) return "read";
        done += static_cast<std::size_t>(got);
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return "mmap";
    auto* base = static_cast<std::uint8_t*>(mapped);

    // Each wanderer's moved bytes, changed in the copy read (a new sector),
    // one segment per record.
    const std::size_t records = std::min<std::size_t>(size / kRecordSize, 32767);
    std::vector<iovec> local;
    std::vector<iovec> remote;
    local.reserve(records);
    remote.reserve(records);
    for (std::size_t slot = 1; slot < records; ++slot) {
        std::uint8_t* record = file.get() + slot * kRecordSize;
        if (std::memcmp(record + kCreatorOffset, kMarker, sizeof kMarker - 1) != 0) continue;
        record[kSectorOffset] ^= 1;
        local.push_back({record + kFirstMoved, kMovedBytes});
        remote.push_back({base + slot * kRecordSize + kFirstMoved, kMovedBytes});
    }
    for (std::size_t first = 0; first < local.size(); first += kSegments) {
        const auto count = static_cast<unsigned long>(std::min(kSegments, local.size() - first));
        ssize_t moved;
        do {
            moved = ::process_vm_writev(::getpid(), local.data() + first, count, remote.data() + first, count, 0);
        } while (moved < 0 && errno == EINTR);
        if (moved < 0) return "process_vm_writev";
    }
    ::munmap(mapped, size);
    ::close(fd);
    return {};
}

}  // namespace record_floor
