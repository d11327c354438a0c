/*
 * Turns a failed file call into words: a failure whose kind says enough gets a fixed phrase
 * whatever its code, and only FailureKind::other passes its code on to reasonOfCode().
 */
#include "platform/system_reason.h"

namespace orbitrant {

std::string systemReason(const FileFailure& failure) {
    // The words are those of the GNU C library, on every system (the C
    // libraries word some differently: "Resource device" for a busy file).
    switch (failure.kind) {
        case FailureKind::notFound: return "No such file or directory";
        case FailureKind::exists: return "File exists";
        // The GNU words for EAGAIN, which a refused non-blocking lock reports.
        case FailureKind::heldByAnother: return "Resource temporarily unavailable";
        case FailureKind::busy: return "Device or resource busy";
        // The GNU words for ENXIO, although kindOfErrno() turns ENXIO itself into other.
        case FailureKind::pastEnd: return "No such device or address";
        case FailureKind::notRegular: return "Not a regular file";
        case FailureKind::isDirectory: return "Is a directory";
        case FailureKind::notDirectory: return "Not a directory";
        case FailureKind::noSpace: return "No space left on device";
        case FailureKind::io: return "Input/output error";
        case FailureKind::permission: return "Permission denied";
        case FailureKind::notPermitted: return "Operation not permitted";
        case FailureKind::readOnly: return "Read-only file system";
        case FailureKind::loop: return "Too many levels of symbolic links";
        case FailureKind::notSupported: return "Operation not supported";
        case FailureKind::interrupted: return "Interrupted system call";
        case FailureKind::nameTooLong: return "File name too long";
        // EDQUOT on POSIX, for instance, arrives as other with its errno value in code, leaves the
        // switch here and is worded by strerror().
        case FailureKind::other: break;
    }
    return reasonOfCode(failure.code);
}

}  // namespace orbitrant
