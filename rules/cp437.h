#pragma once
// Code page 437: the glyph of every byte as a Unicode code point, the ASCII
// stand-ins used where the terminal cannot show Unicode, and the way back
// from a typed Unicode character to its code page byte.

#include <cstdint>
#include <string>

namespace orbitrant {

namespace cp437 {

// The glyph of `byte`: 0x00 shows as a space, 0x01-0x1F and 0x7F as the
// classic PC symbols, 0x80-0xFF as the standard code page 437 table.
char32_t toUnicode(std::uint8_t byte);

// A printable ASCII character (0x20-0x7E) that stands in for `byte` on a
// terminal without Unicode: line drawing becomes + - = |, accented letters
// their base letter, everything else a near shape or '?'.
char asciiStandIn(std::uint8_t byte);

// The code page byte that shows `codePoint`, or -1 if there is none. Printable
// ASCII maps to itself; control characters and the PC symbols of 0x01-0x1F
// and 0x7F are not mapped back.
int fromUnicode(char32_t codePoint);

// Appends the UTF-8 form of `codePoint` (U+FFFD for a value that is not a
// Unicode scalar value).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace cp437

}  // namespace orbitrant
