#pragma once
// The one place where the POSIX side's errno values become failures: the
// file access, the record writes and the game directory make every failure
// here, from errno as the failed call left it.

#include <string>

#include "platform/file_failure.h"

namespace orbitrant {

// The kind of the errno value `error`; FailureKind::other for one that
// needs no kind of its own (its reason is the C library's words for it).
FailureKind kindOfErrno(int error);

// The failure that errno value `error` stands for, of a call on `file`.
FileFailure failureOfErrno(int error, std::string file);
// The same from errno as it is now.
FileFailure lastFailure(std::string file);

}  // namespace orbitrant
