#pragma once
// The one way the console writes to a descriptor.

#include <string_view>

namespace orbitrant {

// Writes every byte of `bytes` to `fd`: carries on after a short write or an
// interrupted one, and waits while a non-blocking descriptor is full, so that
// such a descriptor behaves like a blocking one. False when the descriptor
// fails (errno tells why; 0 when write() wrote nothing).
// Async-signal-safe: only write() and poll().
bool writeAll(int fd, std::string_view bytes);

}  // namespace orbitrant
