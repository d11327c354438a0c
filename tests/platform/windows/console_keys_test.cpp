/*
 * Checks how one Windows console key record becomes the keys it types plus an interrupt flag. A
 * table pairs hand-built records with the expected result, and one parameterised test passes each
 * row through translateKeyRecord and compares both parts. The records are plain values made in
 * memory, so the table itself reads no console input, and each call gets a single record with
 * nothing from the rows before it. A separate test covers a very large repeat count, where a range
 * is checked instead of an exact list.
 */
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "support/test_names.h"

using namespace orbitrant;

namespace {

using Keys = std::vector<Key>;

// One key record as ReadConsoleInputW gives it, and what it types. The
// records marked "wine" are those wine 8 gives for what tmux sends; the
// others are Windows' own (its documentation and the keyboard's scan codes).
struct RecordCase {
    const char* name;
    ConsoleKeyRecord record;
    // Expected keys in typing order; empty means that the record types nothing.
    Keys keys;
    // Defaults to false so that only the Ctrl-C rows set it. Those rows also expect no keys: the
    // interrupt replaces the key and doesn't come with it.
    bool interrupt = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RecordCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

constexpr std::uint32_t kShift = SHIFT_PRESSED;
constexpr std::uint32_t kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr std::uint32_t kLeftAlt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. The AltGr row expects '@' alone, so
// this pair must not get the ESC prefix that kLeftAlt gives a letter.
constexpr std::uint32_t kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr std::uint32_t kEnhanced = ENHANCED_KEY;
constexpr std::uint32_t kNumLock = NUMLOCK_ON;

// The repeat count is fixed at 1; rows that need another count build the ConsoleKeyRecord
// directly.
constexpr ConsoleKeyRecord press(std::uint16_t virtualKey, std::uint16_t scan, char16_t character,
                                 std::uint32_t state = 0) {
    return ConsoleKeyRecord{true, 1, virtualKey, scan, character, state};
}
// Same as press() but with the key-down member false. Of the releases in the table, only that of
// Alt with a character types something.
constexpr ConsoleKeyRecord release(std::uint16_t virtualKey, std::uint16_t scan, char16_t character,
                                   std::uint32_t state = 0) {
    return ConsoleKeyRecord{false, 1, virtualKey, scan, character, state};
}
// Takes the code page 437 byte, not the Unicode value: é arrives as U+00E9 and is expected as
// 0x82.
constexpr Key cp437(std::uint8_t byte) { return Key::character(byte); }

constexpr Key kEsc = keys::escape;

using enum ExtendedKey;

// Rows that share a scan code show which other fields decide. Scan code 80 is Down for VK_DOWN
// with the enhanced flag, but with Alt held and no enhanced flag it is a keypad digit and types
// nothing. Up at 72 needs no enhanced flag without Alt, and with Alt it stays Up when enhanced. A
// repeat count repeats the whole sequence, so Alt+x twice is ESC x ESC x, not ESC x x.
const RecordCase kCases[] = {
    // Characters
    {"letter", press('A', 30, u'a'), {'a'}},
    {"capital letter with Shift", press('A', 30, u'A', kShift), {'A'}},
    {"digit", press('1', 2, u'1'), {'1'}},
    {"keypad digit with NumLock", press(VK_NUMPAD7, 71, u'7', kNumLock), {'7'}},
    {"e acute typed (wine: no key code)", press(0, 0, u'\u00e9'), {cp437(0x82)}},
    {"u umlaut", press(0, 0, u'\u00fc'), {cp437(0x81)}},
    {"box drawing character", press(0, 0, u'\u2554'), {cp437(0xC9)}},
    {"character outside code page 437 types nothing", press(0, 0, u'\u20ac'), {}},
    {"lone surrogate types nothing", press(0, 0, u'\xd83d'), {}},
    {"AltGr character is the character", press('Q', 16, u'@', kAltGr), {'@'}},
    // The control keys
    {"Enter", press(VK_RETURN, 28, u'\r'), {keys::enter}},
    {"keypad Enter", press(VK_RETURN, 28, u'\r', kEnhanced), {keys::enter}},
    {"Ctrl-Enter (line feed) is Enter", press(VK_RETURN, 28, u'\n', kLeftCtrl), {keys::enter}},
    {"Tab", press(VK_TAB, 15, u'\t'), {keys::tab}},
    {"Backspace", press(VK_BACK, 14, u'\b'), {keys::backspace}},
    {"Ctrl-Backspace (DEL) is Backspace", press(VK_BACK, 14, u'\x7f', kLeftCtrl), {keys::backspace}},
    {"Ctrl-A passes as its byte", press('A', 30, u'\x01', kLeftCtrl), {cp437(1)}},
    {"Ctrl-[ is ESC", press(VK_OEM_4, 26, u'\x1b', kLeftCtrl), {kEsc}},
    // ESC by its key code, whatever its character
    {"ESC on Windows", press(VK_ESCAPE, 1, u'\x1b'), {kEsc}},
    {"ESC under wine (no character)", press(VK_ESCAPE, 1, 0), {kEsc}},
    {"ESC ESC under wine is Alt+ESC", press(VK_ESCAPE, 1, u'\x1b', kLeftAlt), {kEsc, kEsc}},
    // Ctrl-C as a key
    {"Ctrl-C is the interrupt", press('C', 46, u'\x03', kLeftCtrl), {}, true},
    {"Ctrl-C held down is one interrupt", ConsoleKeyRecord{true, 3, 'C', 46, u'\x03', kLeftCtrl}, {}, true},
    // Extended keys by scan code
    {"F1", press(VK_F1, 59, 0), {f1}},
    {"F5", press(VK_F5, 63, 0), {f5}},
    {"F10", press(VK_F10, 68, 0), {f10}},
    {"F11 (the console's 87)", press(VK_F11, 87, 0), {f11}},
    {"F12 (the console's 88)", press(VK_F12, 88, 0), {f12}},
    {"Up (wine: no enhanced flag)", press(VK_UP, 72, 0), {up}},
    {"Up, enhanced", press(VK_UP, 72, 0, kEnhanced), {up}},
    {"Down", press(VK_DOWN, 80, 0, kEnhanced), {down}},
    {"Left", press(VK_LEFT, 75, 0, kEnhanced), {left}},
    {"Right", press(VK_RIGHT, 77, 0, kEnhanced), {right}},
    {"Home", press(VK_HOME, 71, 0, kEnhanced), {home}},
    {"End", press(VK_END, 79, 0, kEnhanced), {end}},
    {"Page Up", press(VK_PRIOR, 73, 0, kEnhanced), {pageUp}},
    {"Page Down", press(VK_NEXT, 81, 0, kEnhanced), {pageDown}},
    {"Insert", press(VK_INSERT, 82, 0, kEnhanced), {insert}},
    {"Delete", press(VK_DELETE, 83, 0, kEnhanced), {deleteKey}},
    {"keypad Home without NumLock", press(VK_HOME, 71, 0), {home}},
    {"keypad Delete without NumLock", press(VK_DELETE, 83, 0), {deleteKey}},
    {"Shift-Tab (Tab's scan code with Shift)", press(VK_TAB, 15, u'\t', kShift), {shiftTab}},
    {"Shift-Tab without a character", press(VK_TAB, 15, 0, kShift), {shiftTab}},
    {"Ctrl-F1 is F1, as a terminal's decoder makes it", press(VK_F1, 59, 0, kLeftCtrl), {f1}},
    {"Shift-Up is Up", press(VK_UP, 72, 0, kShift | kEnhanced), {up}},
    {"unknown scan code types nothing", press(VK_APPS, 93, 0, kEnhanced), {}},
    {"keypad 5 without NumLock types nothing", press(VK_CLEAR, 76, 0), {}},
    {"Ctrl-2 (no character) types nothing", press('2', 3, 0, kLeftCtrl), {}},
    // Alt, as a terminal sends it: ESC, then the key
    {"Alt+letter is ESC then the letter", press('X', 45, u'x', kLeftAlt), {kEsc, 'x'}},
    {"Alt+minus under wine (ESC then -)", press(VK_OEM_MINUS, 12, u'-', kLeftAlt), {kEsc, '-'}},
    {"Alt+F1 is F1", press(VK_F1, 59, 0, kLeftAlt), {f1}},
    {"Alt+Up (enhanced) is Up", press(VK_UP, 72, 0, kLeftAlt | kEnhanced), {up}},
    // A number typed on the keypad with Alt held: the digits type nothing,
    // Alt's release brings the character.
    {"Alt+keypad digit types nothing", press(VK_NUMPAD2, 80, 0, kLeftAlt | kNumLock), {}},
    {"Alt+keypad digit without NumLock types nothing", press(VK_DOWN, 80, 0, kLeftAlt), {}},
    {"Alt's release with the character", release(VK_MENU, 56, u'\u00e9'), {cp437(0x82)}},
    {"Alt's release with no character", release(VK_MENU, 56, 0), {}},
    // What types nothing
    {"key release", release('A', 30, u'a'), {}},
    {"ESC released", release(VK_ESCAPE, 1, 0), {}},
    {"Shift alone", press(VK_SHIFT, 42, 0, kShift), {}},
    {"Ctrl alone (wine: before Ctrl-A)", press(VK_CONTROL, 29, 0, kLeftCtrl), {}},
    {"Alt alone (wine: before Alt+key)", press(VK_MENU, 56, 0, kLeftAlt), {}},
    {"Caps Lock", press(VK_CAPITAL, 58, 0), {}},
    {"Num Lock", press(VK_NUMLOCK, 69, 0, kEnhanced), {}},
    {"Windows key", press(VK_LWIN, 91, 0, kEnhanced), {}},
    {"record without key or character (wine: tmux's Home ESC[1~)", press(0, 0, 0), {}},
    // Repeats
    {"letter repeated three times", ConsoleKeyRecord{true, 3, 'A', 30, u'a', 0}, {'a', 'a', 'a'}},
    {"Down repeated twice", ConsoleKeyRecord{true, 2, VK_DOWN, 80, 0, kEnhanced}, {down, down}},
    {"Alt+letter repeated twice", ConsoleKeyRecord{true, 2, 'X', 45, u'x', kLeftAlt}, {kEsc, 'x', kEsc, 'x'}},
    {"repeat count 0 counts once", ConsoleKeyRecord{true, 0, 'A', 30, u'a', 0}, {'a'}},
};

// Empty because the rows need no set-up; it only gives TEST_P its parameter type.
class ConsoleKeysTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(ConsoleKeysTest, TypesTheKeysOfTheRecord) {
    const RecordCase& c = GetParam();
    const ConsoleKeys typed = translateKeyRecord(c.record);
    // Comparing whole vectors checks order and count too, so a missing ESC or one repeat too many
    // fails.
    EXPECT_EQ(typed.keys, c.keys);
    // Checked on the ordinary rows as well: Ctrl-A, for one, must pass as byte 1 without raising
    // the interrupt.
    EXPECT_EQ(typed.interrupt, c.interrupt);
}

// GoogleTest requires unique names within an instantiation, so a new row needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Records, ConsoleKeysTest, ::testing::ValuesIn(kCases), NamedBy<&RecordCase::name>());

// A plain TEST doesn't use the fixture class above. The table's tests run under the prefix
// "Records/", which keeps the two suites apart.
TEST(ConsoleKeysTest, AHeldKeyRepeatsABoundedNumberOfTimes) {
    const ConsoleKeys typed = translateKeyRecord(ConsoleKeyRecord{true, 60000, 'A', 30, u'a', 0});
    // The bound must not swallow the key altogether.
    EXPECT_GE(typed.keys.size(), 1u);
    // An upper limit, not the exact count, so a smaller bound passes too, though the table still
    // needs three repeats of a letter to give exactly three keys.
    EXPECT_LE(typed.keys.size(), 64u);
}

}  // namespace
