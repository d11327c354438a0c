#include "rules/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace orbitrant;

namespace {

TEST(Cp437, EveryByteHasAPrintableGlyphAndStandIn) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        char32_t glyph = cp437::toUnicode(static_cast<std::uint8_t>(byte));
        EXPECT_GE(glyph, 0x20u);
        // DEL and the control characters up to 0x9F, which a terminal may act on instead of
        // showing.
        EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F);
        if (byte != 0x00) {
            seen.insert(glyph);  // 0x00 shares the space with 0x20
        }
        char standIn = cp437::asciiStandIn(static_cast<std::uint8_t>(byte));
        EXPECT_GE(standIn, 0x20);
        EXPECT_LE(standIn, 0x7E);
    }
    // 256 bytes less the skipped 0x00; a single shared glyph would leave 254. Byte 0xFF counts as
    // its own, being the no-break space and not the space.
    EXPECT_EQ(seen.size(), 255u) << "two bytes share a glyph: a row of the table is off";
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        std::uint8_t byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x41, U'A'}, {0x7F, U'⌂'},
        {0x80, U'Ç'}, {0x82, U'é'}, {0x9B, U'¢'}, {0x9C, U'£'}, {0xB0, U'░'}, {0xC4, U'─'},
        {0xDB, U'█'}, {0xE1, U'ß'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437::toUnicode(c.byte), c.glyph) << int(c.byte);
    }
}

TEST(Cp437, BoxCharactersInUtf8AndAscii) {
    struct Case {
        std::uint8_t byte;
        const char* utf8;
        const char* ascii;  // accepted stand-ins
    };
    const Case cases[] = {
        {0xC9, "\xE2\x95\x94", "+"},  {0xBB, "\xE2\x95\x97", "+"}, {0xC8, "\xE2\x95\x9A", "+"},
        {0xBC, "\xE2\x95\x9D", "+"},  {0xCD, "\xE2\x95\x90", "=-"}, {0xBA, "\xE2\x95\x91", "|"},
        {0xC4, "\xE2\x94\x80", "-"},  {0xB3, "\xE2\x94\x82", "|"},  {0xDA, "\xE2\x94\x8C", "+"},
    };
    for (const Case& c : cases) {
        std::string out;
        cp437::appendUtf8(out, cp437::toUnicode(c.byte));
        EXPECT_EQ(out, c.utf8) << int(c.byte);
        EXPECT_NE(std::string(c.ascii).find(cp437::asciiStandIn(c.byte)), std::string::npos) << int(c.byte);
    }
}

TEST(Cp437, Utf8EncodingOfEachLength) {
    struct Case {
        char32_t codePoint;
        const char* utf8;
    };
    // One to four bytes of UTF-8. For é, 0xE9 splits into 00011 and 101001, which gives C3 A9. The
    // surrogate comes out as U+FFFD, the replacement character.
    const Case cases[] = {
        {U'A', "A"},
        {U'é', "\xC3\xA9"},
        {U'╔', "\xE2\x95\x94"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},  // a surrogate is no character
    };
    for (const Case& c : cases) {
        std::string out;
        cp437::appendUtf8(out, c.codePoint);
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(Cp437, RoundTripFromUnicode) {
    // Bytes below 0x20 are left out because their glyphs are not taken back, as the ☺ of byte 0x01
    // shows below.
    for (int byte = 0x20; byte <= 0xFE; ++byte) {
        if (byte == 0x7F) {
            continue;  // the house symbol is not typed back as DEL
        }
        EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(static_cast<std::uint8_t>(byte))), byte) << byte;
    }
    EXPECT_EQ(cp437::fromUnicode(U'€'), -1);
    EXPECT_EQ(cp437::fromUnicode(U'☺'), -1);
    EXPECT_EQ(cp437::fromUnicode(0x1B), -1);
    // A code point is not taken for the byte of the same value: U+0085 is a control character,
    // while byte 0x85 stands for à.
    EXPECT_EQ(cp437::fromUnicode(0x85), -1);
}

}  // namespace
