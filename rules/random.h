#pragma once
// The program's random generator: a 32-bit linear congruential state.

#include <cstdint>

namespace orbitrant {

void seedRandom(std::uint16_t seed);
// 0 to 32767.
int nextRandom();
// 0 to n - 1 for n >= 1; 0 for n = 0.
std::int16_t randomBelow(std::int16_t n);

}  // namespace orbitrant
