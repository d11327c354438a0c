#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace orbitrant;

namespace {

using Keys = std::vector<int>;

struct DecodeCase {
    const char* name;
    std::string bytes;
    Keys keys;
    bool needsTimeout = false;  // the last key only comes when no more bytes arrive
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

constexpr int X = 0;  // extended key prefix

const DecodeCase kCases[] = {
    {"letter", "a", {'a'}},
    {"lone ESC", "\x1b", {27}, true},
    {"ESC ESC", "\x1b\x1b", {27, 27}, true},
    {"CR", "\r", {13}},
    {"LF", "\n", {13}},
    {"CR LF is one Enter", "\r\n", {13}},
    {"CR CR", "\r\r", {13, 13}},
    {"LF LF", "\n\n", {13, 13}},
    {"LF CR", "\n\r", {13, 13}},
    {"CR x LF", "\rx\n", {13, 'x', 13}},
    {"DEL is Backspace", "\x7f", {8}},
    {"BS is Backspace", "\x08", {8}},
    {"Ctrl-A passes", "\x01", {1}},
    {"NUL ignored", std::string("\0a", 2), {'a'}},
    {"keypad Enter", "\x1bOM", {13}},
    // F1 as each terminal sends it
    {"F1 xterm SS3", "\x1bOP", {X, 59}},
    {"F1 rxvt/PuTTY", "\x1b[11~", {X, 59}},
    {"F1 linux console", "\x1b[[A", {X, 59}},
    {"F1 CSI", "\x1b[P", {X, 59}},
    {"F1 with modifier", "\x1b[1;2P", {X, 59}},
    {"F1 old SS3 modifier", "\x1bO2P", {X, 59}},
    {"F4 SS3", "\x1bOS", {X, 62}},
    {"F5 linux console", "\x1b[[E", {X, 63}},
    {"F5", "\x1b[15~", {X, 63}},
    {"F6", "\x1b[17~", {X, 64}},
    {"F7", "\x1b[18~", {X, 65}},
    {"F8", "\x1b[19~", {X, 66}},
    {"F10", "\x1b[21~", {X, 68}},
    {"F11", "\x1b[23~", {X, 133}},
    {"F12", "\x1b[24~", {X, 134}},
    {"F12 with modifier", "\x1b[24;5~", {X, 134}},
    // editing keys
    {"Delete", "\x1b[3~", {X, 83}},
    {"Delete with modifier", "\x1b[3;5~", {X, 83}},
    {"Delete rxvt Ctrl", "\x1b[3^", {X, 83}},
    {"Delete rxvt Shift", "\x1b[3$", {X, 83}},
    {"Insert", "\x1b[2~", {X, 82}},
    {"Home CSI", "\x1b[H", {X, 71}},
    {"Home SS3", "\x1bOH", {X, 71}},
    {"Home 1~", "\x1b[1~", {X, 71}},
    {"Home 7~", "\x1b[7~", {X, 71}},
    {"End CSI", "\x1b[F", {X, 79}},
    {"End 4~", "\x1b[4~", {X, 79}},
    {"End 8~", "\x1b[8~", {X, 79}},
    {"PgUp", "\x1b[5~", {X, 73}},
    {"PgDn", "\x1b[6~", {X, 81}},
    // arrows
    {"Left CSI", "\x1b[D", {X, 75}},
    {"Left SS3", "\x1bOD", {X, 75}},
    {"Left Ctrl", "\x1b[1;5D", {X, 75}},
    {"Left rxvt Shift", "\x1b[d", {X, 75}},
    {"Left rxvt Ctrl", "\x1bOd", {X, 75}},
    {"Up", "\x1b[A", {X, 72}},
    {"Down", "\x1b[B", {X, 80}},
    {"Right", "\x1b[C", {X, 77}},
    {"Right Alt", "\x1b[1;3C", {X, 77}},
    // sequences that are no key of ours are swallowed whole
    {"unknown tilde", "\x1b[99~x", {'x'}},
    {"private reply", "\x1b[?1;2cx", {'x'}},
    {"cursor report", "\x1b[12;34Rx", {'x'}},
    {"unknown final", "\x1b[1;5Xx", {'x'}},
    {"intermediate", "\x1b[1 qx", {'x'}},
    {"unknown SS3", "\x1bOzx", {'x'}},
    {"linux unknown", "\x1b[[Zx", {'x'}},
    {"paste markers", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
    {"broken off by CR", "\x1b[12\r", {13}},
    {"broken off by ESC", "\x1b[12\x1b[D", {X, 75}},
    {"over-long sequence", "\x1b[" + std::string(100, '1') + "~x", {'x'}},
    // Alt+key
    {"Alt+x", "\x1b" "x", {27, 'x'}},
    {"Alt+Backspace", "\x1b\x7f", {27, 8}},
    {"ESC then Left", "\x1b\x1b[D", {27, X, 75}},
    // UTF-8
    {"e acute", "\xC3\xA9", {0x82}},
    {"pound", "\xC2\xA3", {0x9C}},
    {"box line", "\xE2\x95\x90", {0xCD}},
    {"euro is ignored", "\xE2\x82\xAC" "a", {'a'}},
    {"emoji is ignored", "\xF0\x9F\x98\x80" "a", {'a'}},
    {"stray continuation", "\x80\xBF" "a", {'a'}},
    {"invalid lead", "\xFF\xC0\xF8" "a", {'a'}},
    {"truncated", "\xC3" "a", {'a'}},
    {"overlong slash", "\xC0\xAF" "a", {'a'}},
    {"overlong 3 bytes", "\xE0\x80\xAF" "a", {'a'}},
    {"surrogate", "\xED\xA0\x80" "a", {'a'}},
    {"Alt+e acute", "\x1b\xC3\xA9", {27, 0x82}},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {
protected:
    // Feeds the pieces in turn and checks the keys, before and after the
    // timeout a terminal platform would give.
    static void check(const std::vector<std::string>& pieces, const DecodeCase& c) {
        KeyDecoder decoder;
        Keys got;
        for (const std::string& piece : pieces) {
            decoder.feed(piece);
            while (decoder.hasKey()) {
                got.push_back(decoder.takeKey());
            }
        }
        if (c.needsTimeout) {
            EXPECT_TRUE(decoder.pending());
            Keys withoutLast(c.keys.begin(), c.keys.end() - 1);
            EXPECT_EQ(got, withoutLast);
            decoder.timeout();
            while (decoder.hasKey()) {
                got.push_back(decoder.takeKey());
            }
        } else {
            EXPECT_FALSE(decoder.pending());
        }
        EXPECT_EQ(got, c.keys);
        EXPECT_EQ(decoder.takeKey(), -1);
    }
};

TEST_P(DecodeTest, Whole) {
    check({GetParam().bytes}, GetParam());
}

TEST_P(DecodeTest, SplitInTwoAtEveryPosition) {
    const std::string& bytes = GetParam().bytes;
    for (std::size_t at = 1; at < bytes.size(); ++at) {
        SCOPED_TRACE(at);
        check({bytes.substr(0, at), bytes.substr(at)}, GetParam());
    }
}

TEST_P(DecodeTest, ByteByByte) {
    std::vector<std::string> pieces;
    for (char c : GetParam().bytes) {
        pieces.emplace_back(1, c);
    }
    check(pieces, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sequences, DecodeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

Keys drain(KeyDecoder& decoder) {
    Keys keys;
    while (decoder.hasKey()) {
        keys.push_back(decoder.takeKey());
    }
    return keys;
}

TEST(KeyDecoder, EscapeKeyThenLetterAfterAPause) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    EXPECT_TRUE(drain(decoder).empty());
    decoder.timeout();
    EXPECT_FALSE(decoder.pending());
    decoder.feed("[");
    EXPECT_EQ(drain(decoder), (Keys{27, '['}));
}

TEST(KeyDecoder, TimeoutInsideASequence) {
    struct Case {
        const char* bytes;
        Keys keys;
    };
    const Case cases[] = {
        {"\x1b[", {27, '['}},  // Alt+[
        {"\x1bO", {27, 'O'}},  // Alt+O
        {"\x1b[1;5", {}},      // unfinished: dropped
        {"\x1b[[", {}},
        {"\xE2\x95", {}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        decoder.feed(c.bytes);
        EXPECT_TRUE(decoder.pending()) << c.bytes;
        decoder.timeout();
        EXPECT_FALSE(decoder.pending());
        EXPECT_EQ(drain(decoder), c.keys) << c.bytes;
        decoder.feed("a");
        EXPECT_EQ(drain(decoder), Keys{'a'});
    }
}

TEST(KeyDecoder, Latin1InputWithoutUtf8) {
    KeyDecoder decoder(false);
    decoder.feed("\xE9\xA3\x80" "a");  // é, £, a C1 control
    EXPECT_EQ(drain(decoder), (Keys{0x82, 0x9C, 'a'}));
}

}  // namespace
