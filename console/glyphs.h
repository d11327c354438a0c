#pragma once
// The characters of the console's cells as a system's own console shows and
// types them: for a platform that draws cells and reads characters itself
// instead of through the terminal's renderer and key decoder.

#include <cstdint>
#include <optional>

namespace orbitrant {

// The glyph of a cell's byte as a Unicode code point: the code page 437
// glyph of every byte, control bytes included (0x1B is U+2190), 0x00 a
// space; never a control character.
char32_t cellGlyph(std::uint8_t byte);

// The code page 437 byte of a typed printable character, or nothing when the
// code page has none.
std::optional<std::uint8_t> typedCharacter(char32_t character);

}  // namespace orbitrant
