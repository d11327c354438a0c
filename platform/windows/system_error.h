#pragma once
// The one place where Windows' error codes become failures: the file access,
// the paths and the game directory make every failure here, from the Win32
// error code (GetLastError()'s) of the call that failed.

#include <string>

#include "platform/file_failure.h"

namespace orbitrant {

// The kind of the Win32 error code `error`: FailureKind::io for a code of no
// nearer meaning; FailureKind::other for the few whose reason says more than
// any kind (platform/system_reason.h words them).
FailureKind kindOfWindowsError(unsigned long error);

// The failure that the Win32 error code `error` stands for, of a call on
// `file`.
FileFailure failureOfWindowsError(unsigned long error, std::string file);
// The same from GetLastError() as it is now.
FileFailure lastFailure(std::string file);

}  // namespace orbitrant
