/*
 * Sorts Win32 error codes into the program's failure kinds and words those that no kind describes.
 * A failed call's code goes through lastFailure or failureOfWindowsError into kindOfWindowsError,
 * and the failure keeps both the kind and the code itself. reasonOfCode turns such a code into
 * text for kind `other`, so its list and the `other` group of kindOfWindowsError must stay in
 * step.
 */
#include "platform/windows/system_error.h"

#include <windows.h>

#include "platform/system_reason.h"

namespace orbitrant {

FailureKind kindOfWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DELETE_PENDING:  // a name whose file is going: gone already
        case ERROR_NO_MORE_FILES:
            return FailureKind::notFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_ACCESS:
        case ERROR_LOCK_VIOLATION:  // I/O in a range another handle has locked
        case ERROR_CANT_ACCESS_FILE:
            return FailureKind::permission;
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
        case ERROR_USER_MAPPED_FILE:
            return FailureKind::busy;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return FailureKind::exists;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return FailureKind::noSpace;
        case ERROR_WRITE_PROTECT:
            return FailureKind::readOnly;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            return FailureKind::notSupported;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return FailureKind::nameTooLong;
        case ERROR_DIRECTORY:
            return FailureKind::notDirectory;
        case ERROR_PRIVILEGE_NOT_HELD:
            return FailureKind::notPermitted;
        case ERROR_CANT_RESOLVE_FILENAME:
            return FailureKind::loop;
        // Each code of this group has its own case in reasonOfCode; one added only here would read
        // "Input/output error", that function's default.
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_INVALID_HANDLE:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_NOT_SAME_DEVICE:
        case ERROR_INVALID_PARAMETER:
        case ERROR_DIR_NOT_EMPTY:
        case ERROR_NOT_LOCKED:
        case ERROR_NO_UNICODE_TRANSLATION:
            return FailureKind::other;
        // Code 0, ERROR_SUCCESS, lands here too, so a caller whose failure set no error must sort
        // it out first, as writeStandard does with a write of no bytes.
        default:
            // ERROR_NOT_READY, ERROR_CRC, ERROR_WRITE_FAULT, ERROR_READ_FAULT,
            // ERROR_GEN_FAILURE, network failures, ERROR_IO_DEVICE, ...
            return FailureKind::io;
    }
}

FileFailure failureOfWindowsError(unsigned long error, std::string file) {
    // ERROR_DIRECTORY, 267, on "maps" gives kind notDirectory, code 267 and file "maps". The code
    // is kept as an int, which reasonOfCode casts back to the same DWORD.
    return FileFailure{kindOfWindowsError(error), static_cast<int>(error), std::move(file)};
}

// The last error belongs to the thread and the next Win32 call may overwrite it, so call this
// directly after the call that failed.
FileFailure lastFailure(std::string file) { return failureOfWindowsError(::GetLastError(), std::move(file)); }

// The codes of kind `other`, in the words that the GNU C library gives the
// POSIX codes nearest to them, as the POSIX build says them.
std::string reasonOfCode(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
        case ERROR_INVALID_HANDLE: return "Bad file descriptor";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES: return "Cannot allocate memory";
        case ERROR_NOT_SAME_DEVICE: return "Invalid cross-device link";
        case ERROR_INVALID_PARAMETER: return "Invalid argument";
        case ERROR_DIR_NOT_EMPTY: return "Directory not empty";
        case ERROR_NOT_LOCKED: return "No locks available";
        case ERROR_NO_UNICODE_TRANSLATION: return "Invalid or incomplete multibyte or wide character";
        default: return "Input/output error";
    }
}

}  // namespace orbitrant
