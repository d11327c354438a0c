/*
 * Picks the seed from the first source that gives one: the fixed text, the system's bits, then the
 * clock; text that does not parse is passed over silently.
 */
#include "app/random_seed.h"

#include <charconv>
#include <cstring>

namespace orbitrant {

namespace {

// A decimal number of 32 bits, nothing before or after it.
std::optional<std::uint32_t> fixedSeed(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    const char* const end = text + std::strlen(text);
    std::uint32_t seed = 0;
    const auto [stop, error] = std::from_chars(text, end, seed);
    // "4294967296" is out of range and "12x" stops before the end; both count as no fixed seed.
    if (error != std::errc() || stop != end) return std::nullopt;
    return seed;
}

}  // namespace

std::uint32_t randomSeed(const char* fixed, std::optional<std::uint64_t> systemBits, std::time_t now) {
    if (const std::optional<std::uint32_t> seed = fixedSeed(fixed)) return *seed;
    // The cast keeps the low half: 0x0000000100000002 gives 1 ^ 2 = 3.
    if (systemBits) return static_cast<std::uint32_t>(*systemBits ^ (*systemBits >> 32));
    return static_cast<std::uint32_t>(now);
}

}  // namespace orbitrant
