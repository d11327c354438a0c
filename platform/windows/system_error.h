#pragma once
// The one place where Windows' error codes become errno values: every
// failure of the Windows side leaves the nearest POSIX reason in errno, as
// the store's messages take it (store/system_reason.h).

namespace orbitrant {

// The errno value for the Win32 error code `error` (GetLastError()'s);
// EIO for a code of no nearer meaning, never 0.
int errnoFromWindowsError(unsigned long error);

// Sets errno from GetLastError(); -1, for the caller to return.
int failWithLastError();

}  // namespace orbitrant
