#pragma once
// The system's reason for a failed call on a file, as a problem line gives it
// after the file's name ("KESTRUM.RPT: Is a directory").

#include <string>

namespace orbitrant {

// The text for `error`, worded alike on every system for the reasons that
// the file accesses give (as the GNU C library words them), strerror's for
// any other; EINVAL, which openRegularFile() answers for a FIFO, a device
// or the like, reads "Not a regular file".
std::string systemReason(int error);

}  // namespace orbitrant
