/*
 * Answers process and page-size questions through POSIX calls.
 */
#include "platform/system.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace orbitrant {

std::int64_t processId() { return ::getpid(); }

// Signal 0 only probes; EPERM means the process still exists.
bool processHasEnded(std::int64_t id) { return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH; }

std::int64_t pageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? size : 4096;
}

}  // namespace orbitrant
