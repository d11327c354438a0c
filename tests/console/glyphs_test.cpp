#include "console/glyphs.h"

#include <gtest/gtest.h>

#include <set>

using namespace orbitrant;

namespace {

// No cell's byte reaches a console as a control character: every byte has
// a glyph of its own that is printable, and the glyphs are all different
// (but 0x00 and the space, both blank).
TEST(Glyphs, EveryByteShowsAsAPrintableGlyphOfItsOwn) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = cellGlyph(static_cast<std::uint8_t>(byte));
        EXPECT_GE(glyph, U' ') << byte;
        EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F) << byte;
        EXPECT_LT(glyph, 0x10000u) << byte;  // one UTF-16 unit: a console cell holds one
        if (byte != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << byte;
        }
    }
    EXPECT_EQ(cellGlyph(0x00), U' ');
    EXPECT_EQ(cellGlyph(0x1B), U'\u2190');
    EXPECT_EQ(cellGlyph(0x7F), U'\u2302');
    EXPECT_EQ(cellGlyph(0xC9), U'\u2554');
}

TEST(Glyphs, TypedCharactersBecomeTheirByteOrNothing) {
    EXPECT_EQ(typedCharacter(U'a'), std::optional<std::uint8_t>('a'));
    EXPECT_EQ(typedCharacter(U'\u00e9'), std::optional<std::uint8_t>(0x82));
    EXPECT_EQ(typedCharacter(U'\u2554'), std::optional<std::uint8_t>(0xC9));
    EXPECT_EQ(typedCharacter(U'\u20ac'), std::nullopt);
    EXPECT_EQ(typedCharacter(U'\x1b'), std::nullopt);
    // Every printable glyph above ASCII comes back as its byte.
    for (int byte = 0x80; byte < 256; ++byte) {
        EXPECT_EQ(typedCharacter(cellGlyph(static_cast<std::uint8_t>(byte))),
                  std::optional<std::uint8_t>(static_cast<std::uint8_t>(byte)))
            << byte;
    }
}

}  // namespace
