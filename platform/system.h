#pragma once
// What the store and the reports ask of the system besides files: the
// program's process number, the page size of the file cache, and bits that
// no other program can foresee (for the names of new files).

#include <cstdint>
#include <optional>

namespace orbitrant {

std::int64_t processId();
// The unit in which the system copies a write into a file: a write that
// crosses one of its boundaries can be cut there by a kill.
std::int64_t pageSize();
// 64 bits from the system's source of randomness; none when it has none to
// give (an old kernel, a pool not yet ready).
std::optional<std::uint64_t> randomBits();

}  // namespace orbitrant
