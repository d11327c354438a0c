/*
 * Translates Win32 error codes into errno values, so that callers can report Windows failures the
 * way they report POSIX ones. A failing function calls failWithLastError, which reads the thread's
 * last error, maps it through the switch and stores the result in errno. The mapping loses detail:
 * several codes share one errno value, and the original code is not kept.
 */
#include "platform/windows/system_error.h"

#include <windows.h>

#include <cerrno>

namespace orbitrant {

int errnoFromWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        // A malformed name cannot belong to an existing file, so it reads as not found.
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DELETE_PENDING:  // a name whose file is going: gone already
        case ERROR_NO_MORE_FILES:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_ACCESS:
        case ERROR_LOCK_VIOLATION:  // I/O in a range another handle has locked
        case ERROR_CANT_ACCESS_FILE:
            return EACCES;
        // Kept apart from EACCES: the file is in use by someone, which may pass, whereas denied
        // access usually stays.
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return EBUSY;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return ENOSPC;
        case ERROR_WRITE_PROTECT:
            return EROFS;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
            return ENOMEM;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_PARAMETER:
            return EINVAL;
        // File systems and drivers often answer a request they do not implement with this code.
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            return ENOTSUP;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_NOT_LOCKED:
            return ENOLCK;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_PRIVILEGE_NOT_HELD:
            return EPERM;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        // A last error of 0 also ends up here, so even then errno is set to a real error.
        default:
            // ERROR_NOT_READY, ERROR_CRC, ERROR_WRITE_FAULT, ERROR_READ_FAULT,
            // ERROR_GEN_FAILURE, network failures, ERROR_IO_DEVICE, ...
            return EIO;
    }
}

// Call this directly after the failed Win32 call, since another call in between, even a cleanup
// such as CloseHandle, may replace the last error.
int failWithLastError() {
    errno = errnoFromWindowsError(::GetLastError());
    return -1;
}

}  // namespace orbitrant
