/*
 * Translates between code page 437 bytes, Unicode and ASCII with fixed tables. toUnicode and
 * asciiStandIn split the byte range the same way: a low table below 0x20, the byte itself from
 * 0x20 to 0x7E, a constant for 0x7F, and a high table from 0x80 on. fromUnicode searches the high
 * glyph table for a code point and makes the byte from its index. appendUtf8 uses no table and
 * encodes whatever code point it is given.
 */
#include "rules/cp437.h"

#include <array>

namespace orbitrant {

namespace cp437 {
namespace {

constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

constexpr char16_t kHouse = 0x2302;  // 0x7F

// The order carries the meaning: entry i is the glyph of byte 0x80 + i, both for toUnicode's index
// and for the byte that fromUnicode returns.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Stand-ins for 0x00-0x1F, 0x7F and 0x80-0xFF; 0x20-0x7E stand for themselves.
constexpr char kLowStandIns[] =
    " oo****.#o#*****"   // 00-0F: blank, faces, suits, bullet, circles, signs, notes, sun
    "><|!PS-|^v><L-^v";  // 10-1F: triangles, arrows, pilcrow, section
constexpr char kHouseStandIn = '^';
constexpr char kHighStandIns[] =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--?" "?!<>"  // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++=++"   // C0
    "+++++++++++#####"   // D0
    "aBGpSsutFTOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0

static_assert(sizeof(kLowStandIns) == 33);
static_assert(sizeof(kHighStandIns) == 129);

}  // namespace

char32_t toUnicode(std::uint8_t byte) {
    if (byte < 0x20) {
        return kLowGlyphs[byte];
    }
    if (byte < 0x7F) {
        return byte;
    }
    if (byte == 0x7F) {
        return kHouse;
    }
    return kHighGlyphs[byte - 0x80];
}

char asciiStandIn(std::uint8_t byte) {
    if (byte < 0x20) {
        return kLowStandIns[byte];
    }
    if (byte < 0x7F) {
        return static_cast<char>(byte);
    }
    if (byte == 0x7F) {
        return kHouseStandIn;
    }
    return kHighStandIns[byte - 0x80];
}

int fromUnicode(char32_t codePoint) {
    // ASCII is answered first, so a space gives 0x20 although byte 0x00 shows as one too.
    if (codePoint >= 0x20 && codePoint < 0x7F) {
        return static_cast<int>(codePoint);
    }
    // U+00E9 is at index 2 and gives 0x82, or 130; the int return leaves room for -1 beside all
    // byte values.
    for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
        if (kHighGlyphs[i] == codePoint) {
            return static_cast<int>(0x80 + i);
        }
    }
    return -1;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    // This must come before the length is chosen: a surrogate such as 0xD800 becomes U+FFFD and
    // then takes the three-byte branch, as EF BF BD.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = 0xFFFD;
    }
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+2588 gives E2 96 88: its top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace cp437

}  // namespace orbitrant
