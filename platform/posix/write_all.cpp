/*
 * Loops over write(), dropping the accepted bytes each time, so that empty input succeeds without
 * a call.
 */
#include "platform/posix/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orbitrant {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else {
            // A return of 0 sets no errno, and a stale EIO would look to the caller like a
            // vanished terminal.
            if (n == 0) {
                errno = 0;
            }
            return false;
        }
    }
    return true;
}

}  // namespace orbitrant
