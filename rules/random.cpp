/*
 * Draws numbers from a 32-bit state that wraps on overflow; equal seeds give equal sequences.
 */
#include "rules/random.h"

namespace orbitrant {

int Random::next() {
    state_ = state_ * 22695477u + 1u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

std::int16_t Random::below(std::int16_t n) {
    const std::int32_t r = next();
    return static_cast<std::int16_t>((r * n) / 32768);
}

}  // namespace orbitrant
