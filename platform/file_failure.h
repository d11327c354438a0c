#pragma once
// How a call on a file failed, as a value made where it failed: what kind of
// failure it was, the system's own code for it and the file it was on. Each
// system's file access turns its codes into kinds in one place
// (platform/posix/system_failure.h, platform/windows/system_error.h); what
// the program decides on a failure it decides on the kind, and the operator
// is told the reason that systemReason() words for it.

#include <string>
#include <utility>

#include "platform/expected.h"

namespace orbitrant {

enum class FailureKind {
    notFound,       // no file under the name
    exists,         // a file under the name already
    heldByAnother,  // a lock that another holder has stands in the way
    busy,           // the file is in use and cannot be replaced or removed now
    pastEnd,        // the bytes lie beyond the end of the file
    notRegular,     // a FIFO, a device, a socket: no file to work on
    isDirectory,
    notDirectory,   // a part of the name is no directory
    noSpace,        // the disk or file system is full
    io,             // the device failed to read or write
    permission,     // the file's or folder's permissions refuse it
    notPermitted,   // the system refuses it to the running account
    readOnly,       // a read-only file system or disk
    loop,           // a symbolic link where none may be, or links without end
    notSupported,   // the file system cannot do it (no second names, say)
    interrupted,    // a signal came before the call did anything
    nameTooLong,
    other,          // none of these: the system's code alone tells what
};

struct FileFailure {
    FailureKind kind = FailureKind::other;
    // The system's code for the failure (an errno value on POSIX systems, a
    // Win32 error code on Windows); 0 when the program found the failure
    // itself (a file of the wrong kind, a record past the end).
    int code = 0;
    // The file the call was on, as the program named it.
    std::string file;

    // The failure the program finds itself on `file`.
    static FileFailure of(FailureKind kind, std::string file) { return FileFailure{kind, 0, std::move(file)}; }
    // The same failure, said of another file (the one the operator knows of).
    FileFailure namedAs(std::string otherFile) const { return FileFailure{kind, code, std::move(otherFile)}; }
    bool is(FailureKind other) const { return kind == other; }
};

// What a call on a file answers: its value (done, for FileResult<>), or how
// it failed.
template <typename T = void>
using FileResult = Expected<T, FileFailure>;

}  // namespace orbitrant
