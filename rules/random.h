#pragma once
// The program's random generator: a 32-bit linear congruential state. One
// is made where the program starts and handed to what draws from it.

#include <cstdint>

namespace orbitrant {

class Random {
public:
    // The seed is the whole state.
    explicit Random(std::uint32_t seed = 0) : state_(seed) {}

    // 0 to 32767.
    int next();
    // 0 to n - 1 for n >= 1; 0 for n = 0.
    std::int16_t below(std::int16_t n);

private:
    std::uint32_t state_;
};

}  // namespace orbitrant
