#include "support/foreign_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace orbitrant {

ForeignLock::ForeignLock(const std::string& path, Kind kind, off_t start, off_t length) {
    int ready[2];
    int hold[2];
    // Close-on-exec: a program started meanwhile must not keep the lock's
    // pipes open.
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        // The child takes the lock (waiting for it, as the game does), says
        // so, and holds it until the other end of `hold` is closed or the
        // test process is gone.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ready[0]);
        ::close(hold[1]);
        const int fd = ::open(path.c_str(), kind == Kind::write ? O_RDWR : O_RDONLY);
        struct flock request {};
        request.l_type = kind == Kind::write ? F_WRLCK : F_RDLCK;
        request.l_whence = SEEK_SET;
        request.l_start = start;
        request.l_len = length;
        int result = -1;
        if (fd >= 0) {
            do {
                result = ::fcntl(fd, F_SETLKW, &request);
            } while (result < 0 && errno == EINTR);
        }
        const char answer = result == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char end;
        while (::read(hold[0], &end, 1) != 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    release_ = hold[1];
    char answer = 'n';
    pollfd wait{ready[0], POLLIN, 0};
    held_ = child_ > 0 && ::poll(&wait, 1, 30000) == 1 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

ForeignLock::~ForeignLock() { release(); }

void ForeignLock::release() {
    if (release_ >= 0) {
        ::close(release_);
        release_ = -1;
    }
    if (child_ > 0) {
        while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    held_ = false;
}

}  // namespace orbitrant
