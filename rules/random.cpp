#include "rules/random.h"

namespace orbitrant {

namespace {
std::uint32_t state = 0;
}

void seedRandom(std::uint16_t seed) { state = seed; }

int nextRandom() {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

std::int16_t randomBelow(std::int16_t n) {
    const std::int32_t r = nextRandom();
    return static_cast<std::int16_t>((r * n) / 32768);
}

}  // namespace orbitrant
