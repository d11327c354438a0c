#include "platform/system.h"

#include <windows.h>
// RtlGenRandom: SystemFunction036 of advapi32, which the program links already.
#include <ntsecapi.h>

namespace orbitrant {

std::int64_t processId() { return static_cast<std::int64_t>(::GetCurrentProcessId()); }

bool processHasEnded(std::int64_t id) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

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
