#pragma once
// The seed of a run's random generator (rules/random.h), which draws the
// sectors and stocks of the wanderers: unforeseeable, so that nobody can
// tell where the wanderers went from when the move ran, unless a test fixes
// it.

#include <cstdint>
#include <ctime>
#include <optional>

namespace orbitrant {

// The environment variable through which tests fix the seed (the Windows
// build's move is compared with the Linux build's byte for byte).
inline constexpr const char* kRandomSeedVariable = "ORBITRANT_RANDOM_SEED";

// The seed, all 32 bits of the generator's state: `fixed` (the variable's
// value) when it is a decimal number from 0 to 4294967295; else bits of the
// system's randomness (`systemBits`, both halves folded into one); else, on
// a system that has none to give, the clock's seconds (`now`).
std::uint32_t randomSeed(const char* fixed, std::optional<std::uint64_t> systemBits, std::time_t now);

}  // namespace orbitrant
