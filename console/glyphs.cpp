/*
 * Converts single characters between code page 437 bytes and Unicode, turning fromUnicode's
 * negative "no such byte" result into nullopt.
 */
#include "console/glyphs.h"

#include "rules/cp437.h"

namespace orbitrant {

char32_t cellGlyph(std::uint8_t byte) { return cp437::toUnicode(byte); }

std::optional<std::uint8_t> typedCharacter(char32_t character) {
    const int byte = cp437::fromUnicode(character);
    if (byte < 0) return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

}  // namespace orbitrant
