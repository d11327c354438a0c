#pragma once
// The system's reason for a failed call on a file, as a problem line gives it
// after the file's name ("KESTRUM.RPT: Is a directory").

#include <string>

#include "platform/file_failure.h"

namespace orbitrant {

// The reason for `failure`, worded alike on every system as the GNU C
// library words it ("No such file or directory"; "Not a regular file" for a
// FIFO, a device or the like).
std::string systemReason(const FileFailure& failure);

// The system's words for its code `code` where no kind says more
// (FailureKind::other); each system has its own (platform/posix,
// platform/windows).
std::string reasonOfCode(int code);

}  // namespace orbitrant
