/*
 * Feeds terminal byte sequences to a KeyDecoder and compares the keys that come out with a table
 * of expected ones. The fixture runs the table three ways: whole bursts, one burst cut in two at
 * each inner position, and byte by byte. Each way builds the same nested list, bursts made of
 * pieces, and hands it to check(), where a new burst means a timeout() and a new piece means only
 * another feed(). Within check() the order matters: pending() and the keys so far are examined
 * before the closing timeout(), which may release further keys or discard the held bytes.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "support/test_names.h"

using namespace orbitrant;

namespace {

using Keys = std::vector<Key>;
using Bursts = std::vector<std::string>;

// What the decoder is left with after a case's last byte: nothing (every key
// is out), or an unfinished sequence that only the owner's timeout() ends,
// which gives the case's last `keysAtPause` keys.
struct Ending {
    bool pending = false;
    // Counted from the end of the case's keys, so it must not exceed their number. For "\x1b\x1b"
    // it is 1: the second ESC releases the first, and only the second waits for the pause.
    std::size_t keysAtPause = 0;
};
// The closing timeout() still runs for these cases and must add no key.
constexpr Ending kComplete{};
// pauseGives(0) is not kComplete: bytes are still held after the last one, and the pause discards
// them without a key.
constexpr Ending pauseGives(std::size_t keys) { return Ending{true, keys}; }

// Selects the flag the decoder is built with. The same lead byte reads differently: 0xC3 0xA9 is
// one character in UTF-8, while in Latin-1 0xC4 0xE9 is two.
enum class Input { utf8, latin1 };

// Bytes as a terminal sends them, in bursts: between two bursts no byte came
// for a while, so the owner called timeout() (a terminal platform calls it
// when a sequence has waited its escape delay).
struct DecodeCase {
    const char* name;
    // The boundary changes what is expected: "\x1b" then "[" ends complete, because the pause
    // settled the ESC, while "\x1b[" in one burst is still pending at its end.
    Bursts bursts;
    // All keys of the case in order, including those that only the closing pause gives.
    Keys keys;
    Ending ending = kComplete;
    // Rows are filled by position, so a Latin-1 row has to write out its ending even when that is
    // kComplete.
    Input input = Input::utf8;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase; without it a failure would print the struct as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

constexpr Key kEsc = keys::escape;
constexpr Key kEnter = keys::enter;
constexpr Key kBackspace = keys::backspace;
// Takes an unsigned byte, so 0x82 stays 130; a char literal of that value is negative where char
// is signed.
constexpr Key cp437(std::uint8_t byte) { return Key::character(byte); }

using enum ExtendedKey;

// Each row must hold however its bursts are cut, since all three tests use it. A trailing 'x' or
// 'a' shows where a sequence ended: "\x1b[[Zx" must give 'x' alone, so the Z was swallowed too.
// Literals such as "\xA4" "a" are split because a hex escape would take the following a as another
// digit, and the NUL row passes a length because a plain C string would end at the zero.
const DecodeCase kCases[] = {
    // Typed characters and the control keys
    {"letter", {"a"}, {'a'}},
    {"Ctrl-A passes", {"\x01"}, {cp437(1)}},
    {"Tab passes", {"\t"}, {keys::tab}},
    {"NUL ignored", {std::string("\0a", 2)}, {'a'}},
    {"DEL is Backspace", {"\x7f"}, {kBackspace}},
    {"BS is Backspace", {"\x08"}, {kBackspace}},
    // Enter: CR, LF, CR LF
    {"CR", {"\r"}, {kEnter}},
    {"LF", {"\n"}, {kEnter}},
    {"CR LF is one Enter", {"\r\n"}, {kEnter}},
    {"CR CR", {"\r\r"}, {kEnter, kEnter}},
    {"LF LF", {"\n\n"}, {kEnter, kEnter}},
    {"LF CR", {"\n\r"}, {kEnter, kEnter}},
    {"CR x LF", {"\rx\n"}, {kEnter, 'x', kEnter}},
    {"CR ESC LF", {"\r\x1b\n"}, {kEnter, kEsc, kEnter}},
    {"keypad Enter SS3", {"\x1bOM"}, {kEnter}},
    // ESC, alone and before other keys
    {"lone ESC after the pause", {"\x1b"}, {kEsc}, pauseGives(1)},
    {"ESC ESC", {"\x1b\x1b"}, {kEsc, kEsc}, pauseGives(1)},
    {"ESC, a pause, then [", {"\x1b", "["}, {kEsc, '['}},
    {"ESC, a pause, then an arrow", {"\x1b", "\x1b[D"}, {kEsc, left}},
    {"Alt+x", {"\x1b" "x"}, {kEsc, 'x'}},
    {"Alt+Backspace", {"\x1b\x7f"}, {kEsc, kBackspace}},
    {"ESC then Left", {"\x1b\x1b[D"}, {kEsc, left}},
    {"Alt+[ at the pause", {"\x1b["}, {kEsc, '['}, pauseGives(2)},
    {"Alt+O at the pause", {"\x1bO"}, {kEsc, 'O'}, pauseGives(2)},
    {"unfinished CSI dropped at the pause", {"\x1b[1;5"}, {}, pauseGives(0)},
    {"unfinished linux F-key dropped at the pause", {"\x1b[["}, {}, pauseGives(0)},
    {"unfinished UTF-8 dropped at the pause", {"\xE2\x95"}, {}, pauseGives(0)},
    {"unfinished over-long dropped at the pause", {"\x1b[" + std::string(40, '1')}, {}, pauseGives(0)},
    // xterm and VTE (GNOME Terminal): SS3 F1-F4, CSI the rest
    {"xterm F1", {"\x1bOP"}, {f1}},
    {"xterm F2", {"\x1bOQ"}, {f2}},
    {"xterm F3", {"\x1bOR"}, {f3}},
    {"xterm F4", {"\x1bOS"}, {f4}},
    {"xterm F5", {"\x1b[15~"}, {f5}},
    {"xterm F6", {"\x1b[17~"}, {f6}},
    {"xterm F7", {"\x1b[18~"}, {f7}},
    {"xterm F8", {"\x1b[19~"}, {f8}},
    {"xterm F9", {"\x1b[20~"}, {f9}},
    {"xterm F10", {"\x1b[21~"}, {f10}},
    {"xterm F11", {"\x1b[23~"}, {f11}},
    {"xterm F12", {"\x1b[24~"}, {f12}},
    {"xterm Home CSI", {"\x1b[H"}, {home}},
    {"xterm End CSI", {"\x1b[F"}, {end}},
    {"xterm Home SS3", {"\x1bOH"}, {home}},
    {"xterm End SS3", {"\x1bOF"}, {end}},
    {"xterm Up", {"\x1b[A"}, {up}},
    {"xterm Down", {"\x1b[B"}, {down}},
    {"xterm Right", {"\x1b[C"}, {right}},
    {"xterm Left", {"\x1b[D"}, {left}},
    {"xterm keypad Left SS3", {"\x1bOD"}, {left}},
    {"xterm keypad Up SS3", {"\x1bOA"}, {up}},
    {"xterm Insert", {"\x1b[2~"}, {insert}},
    {"xterm Delete", {"\x1b[3~"}, {deleteKey}},
    {"xterm PageUp", {"\x1b[5~"}, {pageUp}},
    {"xterm PageDown", {"\x1b[6~"}, {pageDown}},
    {"xterm Shift-Tab", {"\x1b[Z"}, {shiftTab}},
    {"VTE F1", {"\x1bOP"}, {f1}},
    {"VTE Shift-F1", {"\x1b[1;2P"}, {f1}},
    {"VTE Home", {"\x1b[H"}, {home}},
    // Modifier forms: ESC [ 1 ; m X, ESC [ n ; m ~, the old ESC O m X
    {"F1 with modifier", {"\x1b[1;2P"}, {f1}},
    {"F1 old SS3 modifier", {"\x1bO2P"}, {f1}},
    {"F12 with modifier", {"\x1b[24;5~"}, {f12}},
    {"Delete with modifier", {"\x1b[3;5~"}, {deleteKey}},
    {"Left Ctrl", {"\x1b[1;5D"}, {left}},
    {"Right Alt", {"\x1b[1;3C"}, {right}},
    {"Home Shift", {"\x1b[1;2H"}, {home}},
    {"PageDown Ctrl", {"\x1b[6;5~"}, {pageDown}},
    // CSI forms of F1-F4
    {"F1 CSI", {"\x1b[P"}, {f1}},
    {"F3 bare CSI R", {"\x1b[R"}, {f3}},
    // rxvt: ESC [ n ~, and ^ (Ctrl), $ (Shift), @ (Ctrl+Shift)
    {"rxvt F1", {"\x1b[11~"}, {f1}},
    {"rxvt F2", {"\x1b[12~"}, {f2}},
    {"rxvt F3", {"\x1b[13~"}, {f3}},
    {"rxvt F4", {"\x1b[14~"}, {f4}},
    {"rxvt Ctrl-F1", {"\x1b[11^"}, {f1}},
    {"rxvt Ctrl-Shift-F1", {"\x1b[11@"}, {f1}},
    {"rxvt Shift-F11 as F11", {"\x1b[23$"}, {f11}},
    {"rxvt Delete Ctrl", {"\x1b[3^"}, {deleteKey}},
    {"rxvt Delete Shift", {"\x1b[3$"}, {deleteKey}},
    {"rxvt Home 7", {"\x1b[7~"}, {home}},
    {"rxvt End 8", {"\x1b[8~"}, {end}},
    {"rxvt Home Shift", {"\x1b[7$"}, {home}},
    {"rxvt Left Shift", {"\x1b[d"}, {left}},
    {"rxvt Up Shift", {"\x1b[a"}, {up}},
    {"rxvt Left Ctrl", {"\x1bOd"}, {left}},
    {"rxvt Right Ctrl", {"\x1bOc"}, {right}},
    // PuTTY's default keys
    {"PuTTY F1", {"\x1b[11~"}, {f1}},
    {"PuTTY F4", {"\x1b[14~"}, {f4}},
    {"PuTTY Home", {"\x1b[1~"}, {home}},
    {"PuTTY End", {"\x1b[4~"}, {end}},
    // The Linux console: ESC [ [ A..E for F1-F5
    {"linux F1", {"\x1b[[A"}, {f1}},
    {"linux F2", {"\x1b[[B"}, {f2}},
    {"linux F3", {"\x1b[[C"}, {f3}},
    {"linux F4", {"\x1b[[D"}, {f4}},
    {"linux F5", {"\x1b[[E"}, {f5}},
    {"linux F6", {"\x1b[17~"}, {f6}},
    {"linux Home", {"\x1b[1~"}, {home}},
    {"linux unknown", {"\x1b[[Zx"}, {'x'}},
    // tmux and screen
    {"tmux F1", {"\x1bOP"}, {f1}},
    {"tmux Home", {"\x1b[1~"}, {home}},
    {"tmux End", {"\x1b[4~"}, {end}},
    {"tmux Delete", {"\x1b[3~"}, {deleteKey}},
    {"tmux keypad Left", {"\x1bOD"}, {left}},
    // Keypad keys in application mode
    {"keypad 0", {"\x1bOp"}, {'0'}},
    {"keypad 9", {"\x1bOy"}, {'9'}},
    {"keypad star", {"\x1bOj"}, {'*'}},
    {"keypad plus", {"\x1bOk"}, {'+'}},
    {"keypad comma", {"\x1bOl"}, {','}},
    {"keypad minus", {"\x1bOm"}, {'-'}},
    {"keypad point", {"\x1bOn"}, {'.'}},
    {"keypad slash", {"\x1bOo"}, {'/'}},
    {"keypad equals", {"\x1bOX"}, {'='}},
    // Sequences that are no key of ours are swallowed whole
    {"unknown tilde", {"\x1b[99~x"}, {'x'}},
    {"private reply", {"\x1b[?1;2cx"}, {'x'}},
    {"cursor report", {"\x1b[12;34Rx"}, {'x'}},
    {"unknown final", {"\x1b[1;5Xx"}, {'x'}},
    {"intermediate", {"\x1b[1 qx"}, {'x'}},
    {"unknown SS3", {"\x1bOzx"}, {'x'}},
    {"paste markers", {"\x1b[200~hi\x1b[201~"}, {'h', 'i'}},
    {"broken off by CR", {"\x1b[12\r"}, {kEnter}},
    {"broken off by ESC", {"\x1b[12\x1b[D"}, {left}},
    {"over-long sequence", {"\x1b[" + std::string(100, '1') + "~x"}, {'x'}},
    {"over-long SS3", {"\x1bO" + std::string(40, '2') + "Px"}, {'x'}},
    {"over-long private", {"\x1b[?" + std::string(60, ';') + "hx"}, {'x'}},
    // UTF-8 typed characters become their code page 437 byte, or nothing
    {"e acute", {"\xC3\xA9"}, {cp437(0x82)}},
    {"pound", {"\xC2\xA3"}, {cp437(0x9C)}},
    {"box line", {"\xE2\x95\x90"}, {cp437(0xCD)}},
    {"no-break space", {"\xC2\xA0"}, {cp437(0xFF)}},
    {"euro is ignored", {"\xE2\x82\xAC" "a"}, {'a'}},
    {"currency sign is ignored", {"\xC2\xA4" "a"}, {'a'}},
    {"emoji is ignored", {"\xF0\x9F\x98\x80" "a"}, {'a'}},
    {"stray continuation", {"\x80\xBF" "a"}, {'a'}},
    {"invalid lead", {"\xFF\xC0\xF8" "a"}, {'a'}},
    {"truncated", {"\xC3" "a"}, {'a'}},
    {"overlong slash", {"\xC0\xAF" "a"}, {'a'}},
    {"overlong 3 bytes", {"\xE0\x80\xAF" "a"}, {'a'}},
    {"surrogate", {"\xED\xA0\x80" "a"}, {'a'}},
    {"beyond U+10FFFF", {"\xF4\x90\x80\x80" "a"}, {'a'}},
    {"Alt+e acute", {"\x1b\xC3\xA9"}, {kEsc, cp437(0x82)}},
    // Latin-1 input: each byte 0x80-0xFF is a character
    {"Latin-1 e acute, pound, C1 control", {"\xE9\xA3\x80" "a"}, {cp437(0x82), cp437(0x9C), 'a'}, kComplete,
     Input::latin1},
    {"Latin-1 currency sign is ignored", {"\xA4" "a"}, {'a'}, kComplete, Input::latin1},
    {"Latin-1 A umlaut, e acute", {"\xC4\xE9"}, {cp437(0x8E), cp437(0x82)}, kComplete, Input::latin1},
    {"Latin-1 keys still decode", {"\x1b[D\x1bOP"}, {left, f1}, kComplete, Input::latin1},
    {"Latin-1 lone ESC", {"\x1b"}, {kEsc}, pauseGives(1), Input::latin1},
};

// The fixture has no fields and its helpers are static, so a test can call check() many times and
// each call starts with a decoder of its own.
class DecodeTest : public ::testing::TestWithParam<DecodeCase> {
protected:
    // Empties the finished keys only; bytes of an unfinished sequence stay in the decoder, so this
    // can run between two pieces of one sequence.
    static Keys drain(KeyDecoder& decoder) {
        Keys keys;
        while (decoder.hasKey()) {
            keys.push_back(*decoder.takeKey());
        }
        return keys;
    }

    // Feeds each burst in the pieces given (a pause, i.e. timeout(), between
    // bursts) and checks the keys, before and after the pause at the end; then
    // that the decoder is at rest: a typed 'a' is 'a'.
    static void check(const std::vector<std::vector<std::string>>& bursts, const DecodeCase& c) {
        KeyDecoder decoder(c.input == Input::utf8);
        Keys got;
        for (std::size_t i = 0; i < bursts.size(); ++i) {
            // The pause comes before each burst but the first, never after the last, so the state
            // left by the last byte can still be checked. Keys it releases are collected with the
            // next piece: for "\x1b" then "[", the drain after "[" returns both ESC and '['.
            if (i > 0) {
                decoder.timeout();
            }
            for (const std::string& piece : bursts[i]) {
                decoder.feed(piece);
                const Keys keys = drain(decoder);
                got.insert(got.end(), keys.begin(), keys.end());
            }
        }
        // Has to precede the timeout() below, which ends the pending sequence.
        EXPECT_EQ(decoder.pending(), c.ending.pending);
        // An assertion that leaves the function, because a larger count would put the end iterator
        // of the next line before the beginning.
        ASSERT_LE(c.ending.keysAtPause, c.keys.size());
        EXPECT_EQ(got, Keys(c.keys.begin(), c.keys.end() - static_cast<std::ptrdiff_t>(c.ending.keysAtPause)));
        decoder.timeout();
        EXPECT_FALSE(decoder.pending());
        const Keys atPause = drain(decoder);
        got.insert(got.end(), atPause.begin(), atPause.end());
        // Compares the whole list again, so a key that the pause adds, loses or repeats fails here
        // even if the first comparison passed.
        EXPECT_EQ(got, c.keys);
        EXPECT_FALSE(decoder.takeKey().has_value());
        // The letter is a telling probe: were "\x1b[" still held, 'a' would complete it and come
        // out as up, as in the rxvt Shift row.
        decoder.feed("a");
        EXPECT_EQ(drain(decoder), Keys{'a'});
    }
};

TEST_P(DecodeTest, Whole) {
    std::vector<std::vector<std::string>> bursts;
    for (const std::string& burst : GetParam().bursts) bursts.push_back({burst});
    check(bursts, GetParam());
}

// Cuts run from 1 to size - 1, so neither piece is empty and a one-byte burst gives no run here.
// "\x1bOP" is cut after its first and after its second byte; the other bursts stay whole
// meanwhile.
TEST_P(DecodeTest, EachBurstSplitInTwoAtEveryPosition) {
    const Bursts& whole = GetParam().bursts;
    for (std::size_t b = 0; b < whole.size(); ++b) {
        for (std::size_t at = 1; at < whole[b].size(); ++at) {
            // The test name tells only the row; this adds which cut failed.
            SCOPED_TRACE("burst " + std::to_string(b) + " split at " + std::to_string(at));
            std::vector<std::vector<std::string>> bursts;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                if (i == b) {
                    // Both pieces go into one burst, so no timeout() falls between them: "\x1b"
                    // followed by "[D" must still be left, not ESC and two characters.
                    bursts.push_back({whole[i].substr(0, at), whole[i].substr(at)});
                } else {
                    bursts.push_back({whole[i]});
                }
            }
            check(bursts, GetParam());
        }
    }
}

TEST_P(DecodeTest, ByteByByte) {
    std::vector<std::vector<std::string>> bursts;
    for (const std::string& burst : GetParam().bursts) {
        std::vector<std::string> pieces;
        // Builds a string of one character by count, so a NUL byte is kept as a piece of length 1.
        for (const char c : burst) pieces.emplace_back(1, c);
        bursts.push_back(pieces);
    }
    check(bursts, GetParam());
}

// GoogleTest needs distinct names within a suite, so two rows must not share one.
INSTANTIATE_TEST_SUITE_P(Sequences, DecodeTest, ::testing::ValuesIn(kCases), NamedBy<&DecodeCase::name>());

}  // namespace
