#pragma once
// What the store and the reports ask of the system besides files: the
// program's process number (temporary files are named after it), whether
// another process still runs, and the page size of the file cache.

#include <cstdint>

namespace orbitrant {

std::int64_t processId();
// Whether the process `id` has ended (false when that cannot be told).
bool processHasEnded(std::int64_t id);
// The unit in which the system copies a write into a file: a write that
// crosses one of its boundaries can be cut there by a kill.
std::int64_t pageSize();

}  // namespace orbitrant
