// The floor of the move's own way of writing records: a program that does
// nothing but what no move can do without. It reads TWPLAN.DAT, and writes
// the bytes that a move changes in each wanderer's record (bytes 88 to 137:
// the stocks, the sector, the active byte, moveCleared, the credits), each
// record as a segment of its own, through process_vm_writev(2) into a
// MAP_SHARED mapping of the file, as platform/posix/record_writes.cpp does.
// No lock, no settings, no journal, no sync, no report.
//
//   record_floor DIRECTORY
//
// move_bench starts it as a process of its own, as it starts the move.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecordSize = 172;
constexpr std::size_t kCreatorOffset = 43;
constexpr std::size_t kFirstMoved = 88;   // colonistsOre
constexpr std::size_t kMovedBytes = 50;   // through the last byte of credits (137)
constexpr std::size_t kSectorOffset = 121;
constexpr std::size_t kSegments = IOV_MAX < 1024 ? IOV_MAX : 1024;
constexpr char kMarker[] = "Imagination";

int fail(const char* what) {
    std::fprintf(stderr, "record_floor: %s: %s\n", what, std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_floor DIRECTORY\n");
        return 2;
    }
    const std::string name = std::string(argv[1]) + "/TWPLAN.DAT";
    const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return fail(name.c_str());
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail("fstat");
    const auto size = static_cast<std::size_t>(info.st_size);
    std::vector<std::uint8_t> file(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, file.data() + done, size - done, static_cast<off_t>(done));
        if (got <= 0) return fail("read");
        done += static_cast<std::size_t>(got);
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return fail("mmap");
    auto* base = static_cast<std::uint8_t*>(mapped);

    // Each wanderer's moved bytes, changed in the copy read (a new sector),
    // one segment per record.
    std::vector<iovec> local;
    std::vector<iovec> remote;
    const std::size_t records = std::min<std::size_t>(size / kRecordSize, 32767);
    for (std::size_t slot = 1; slot < records; ++slot) {
        std::uint8_t* record = file.data() + slot * kRecordSize;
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
        if (moved < 0) return fail("process_vm_writev");
    }
    ::munmap(mapped, size);
    ::close(fd);
    return 0;
}
