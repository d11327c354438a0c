#include "platform/posix/system_failure.h"

#include <cerrno>
#include <cstring>

#include "platform/system_reason.h"

namespace orbitrant {

FailureKind kindOfErrno(int error) {
    switch (error) {
        case ENOENT: return FailureKind::notFound;
        case EEXIST: return FailureKind::exists;
        case EBUSY:
        case ETXTBSY: return FailureKind::busy;
        case EISDIR: return FailureKind::isDirectory;
        case ENOTDIR: return FailureKind::notDirectory;
        case ENOSPC: return FailureKind::noSpace;
        case EIO: return FailureKind::io;
        case EACCES: return FailureKind::permission;
        case EPERM: return FailureKind::notPermitted;
        case EROFS: return FailureKind::readOnly;
        case ELOOP: return FailureKind::loop;
        case ENOTSUP: return FailureKind::notSupported;
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP: return FailureKind::notSupported;
#endif
        case EINTR: return FailureKind::interrupted;
        case ENAMETOOLONG: return FailureKind::nameTooLong;
        default: return FailureKind::other;  // EDQUOT, ENOMEM, EMFILE, EAGAIN, ENXIO, ...
    }
}

FileFailure failureOfErrno(int error, std::string file) {
    return FileFailure{kindOfErrno(error), error, std::move(file)};
}

FileFailure lastFailure(std::string file) { return failureOfErrno(errno, std::move(file)); }

// The C library's words for the codes of no kind of their own ("Disk quota
// exceeded"), which the GNU C library words as every system says them here.
std::string reasonOfCode(int code) { return std::strerror(code); }

}  // namespace orbitrant
