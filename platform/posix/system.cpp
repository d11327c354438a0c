/*
 * Asks the kernel for the process number, the page size and random bits.
 */
#include "platform/system.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace orbitrant {

std::int64_t processId() { return ::getpid(); }

std::int64_t pageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? size : 4096;
}

std::optional<std::uint64_t> randomBits() {
    std::uint64_t bits = 0;
    ssize_t got;
    do {
        // With GRND_NONBLOCK an unready pool fails with EAGAIN, which ends the loop, instead of
        // stalling the caller.
        got = ::getrandom(&bits, sizeof bits, GRND_NONBLOCK);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof bits)) return std::nullopt;
    return bits;
}

}  // namespace orbitrant
