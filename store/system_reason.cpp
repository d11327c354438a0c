/*
 * Turns an errno value into readable text: a switch holds fixed wording for the listed errors, and
 * strerror answers for the rest.
 */
#include "store/system_reason.h"

#include <cerrno>
#include <cstring>

namespace orbitrant {

std::string systemReason(int error) {
    // The reasons that the file accesses give, worded alike on every system
    // (the C libraries word some differently: "Resource device" for EBUSY).
    switch (error) {
        case EINVAL: return "Not a regular file";
        case EPERM: return "Operation not permitted";
        case ENOENT: return "No such file or directory";
        case EINTR: return "Interrupted system call";
        case EIO: return "Input/output error";
        case ENXIO: return "No such device or address";
        case EBADF: return "Bad file descriptor";
        // On Linux EWOULDBLOCK has the same value, so it gets this text too, and a case of its own
        // would not compile there.
        case EAGAIN: return "Resource temporarily unavailable";
        case ENOMEM: return "Cannot allocate memory";
        case EACCES: return "Permission denied";
        case EFAULT: return "Bad address";
        case EBUSY: return "Device or resource busy";
        case EEXIST: return "File exists";
        case EXDEV: return "Invalid cross-device link";
        case ENOTDIR: return "Not a directory";
        case EISDIR: return "Is a directory";
        case EMFILE: return "Too many open files";
        case EFBIG: return "File too large";
        case ENOSPC: return "No space left on device";
        case EROFS: return "Read-only file system";
        case ENAMETOOLONG: return "File name too long";
        case ENOLCK: return "No locks available";
        case ENOSYS: return "Function not implemented";
        case ENOTEMPTY: return "Directory not empty";
        case ELOOP: return "Too many levels of symbolic links";
        case EILSEQ: return "Invalid or incomplete multibyte or wide character";
        // Linux gives EOPNOTSUPP the same number, so that error is covered here as well.
        case ENOTSUP: return "Operation not supported";
        // strerror's wording depends on the C library and may follow the locale. A later call can
        // overwrite its buffer, so the text is copied into the returned string at once.
        default: return std::strerror(error);
    }
}

}  // namespace orbitrant
