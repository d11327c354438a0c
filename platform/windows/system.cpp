#include "platform/system.h"

#include <windows.h>
// RtlGenRandom: SystemFunction036 of advapi32, which the program links already.
#include <ntsecapi.h>

namespace orbitrant {

std::int64_t processId() { return static_cast<std::int64_t>(::GetCurrentProcessId()); }

std::int64_t pageSize() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize > 0 ? static_cast<std::int64_t>(info.dwPageSize) : 4096;
}

std::optional<std::uint64_t> randomBits() {
    std::uint64_t bits = 0;
    if (!::RtlGenRandom(&bits, sizeof bits)) return std::nullopt;
    return bits;
}

}  // namespace orbitrant
