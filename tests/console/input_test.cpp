/*
 * Checks keyboard input on top of the console: reading a line, reading a bounded entry with a
 * bell, single keys, tones and pauses, and parsing typed numbers. Keys are queued on a scripted
 * platform, the function under test consumes them through the console, and the tests compare the
 * returned text with what was echoed on screen. A surplus key is often queued as well, to show
 * that reading stops where it should. The parsing cases work on plain text and need no console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/input.h"
#include "support/scripted_platform.h"

using namespace orbitrant;

namespace {

struct ReadLineCase {
    const char* name;
    // One more than the number of characters kept: a capacity of 4 keeps three, and a capacity of
    // 1 keeps none.
    int capacity;
    std::vector<Key> keys;
    std::string text;
    std::string shown;  // screen row 1 from column 1 afterwards, trailing spaces dropped
    int cursorColumn;
};

void PrintTo(const ReadLineCase& c, std::ostream* out) { *out << c.name; }

constexpr Key kEnter = keys::enter;
constexpr Key kBackspace = keys::backspace;
using enum ExtendedKey;

// FullLineStillErases, traced: capacity 3 takes a and b and drops c without a trace, backspace
// removes b, and d fills the free place, giving "ad". The unnamed extended key carries the code of
// 'q' to show that an extended key is not mistaken for the character with the same code.
const ReadLineCase kReadLineCases[] = {
    {"Plain", 10, {'a', 'b', 'c', kEnter}, "abc", "abc", 4},
    {"EnterAlone", 10, {kEnter}, "", "", 1},
    {"CapacityFourKeepsThree", 4, {'1', '2', '3', '4', '5', kEnter}, "123", "123", 4},
    {"CapacityOneKeepsNothing", 1, {'x', 'y', keys::escape, kEnter}, "", "", 1},
    {"BackspaceOnEmptyDoesNothing", 10, {kBackspace, kBackspace, 'a', kEnter}, "a", "a", 2},
    {"BackspaceErasesOnScreen", 10, {'a', 'b', kBackspace, kEnter}, "a", "a", 2},
    {"LeftArrowErases", 10, {'a', 'b', left, 'c', kEnter}, "ac", "ac", 3},
    {"LeftArrowOnEmptyDoesNothing", 10, {left, 'z', kEnter}, "z", "z", 2},
    {"RightArrowAndF1Ignored", 10, {'a', right, f1, 'b', kEnter}, "ab", "ab", 3},
    {"DeleteIgnored", 10, {'a', deleteKey, kEnter}, "a", "a", 2},
    // An extended key no name of ours has is ignored too, whatever its code.
    {"UnnamedExtendedKeyIgnored", 10, {'a', static_cast<ExtendedKey>('q'), kEnter}, "a", "a", 2},
    {"EscapeIsTaken", 10, {keys::escape, 'q', kEnter}, "\x1bq", "\x1bq", 3},
    {"FullLineStillErases", 3, {'a', 'b', 'c', kBackspace, 'd', kEnter}, "ad", "ad", 3},
    {"ControlCodeIsTaken", 10, {keys::tab, kEnter}, "\t", "\t", 2},
};

class ReadLine : public ::testing::TestWithParam<ReadLineCase> {
protected:
    ScriptedConsole scripted;
};

TEST_P(ReadLine, TextEchoAndCursor) {
    const ReadLineCase& c = GetParam();
    for (const Key key : c.keys) {
        scripted.platform.queueKey(key);
    }
    scripted.platform.queueText("Z");  // must stay unread
    EXPECT_EQ(readLine(scripted.console, c.capacity), c.text);
    // Only the Z is left, so reading stopped exactly at enter.
    EXPECT_EQ(scripted.platform.pendingKeys(), 1u);
    std::string shown = scripted.console.rowText(1);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole string
    // is erased and an empty one compared.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(scripted.console.cursorColumn(), c.cursorColumn);
    EXPECT_EQ(scripted.console.cursorRow(), 1);
    // Echoed typing goes to the screen but is not reported to the platform as a note.
    EXPECT_TRUE(scripted.platform.notes.empty());
}

INSTANTIATE_TEST_SUITE_P(Input, ReadLine, ::testing::ValuesIn(kReadLineCases),
                         [](const ::testing::TestParamInfo<ReadLineCase>& info) { return info.param.name; });

// queueText makes a key of each character, so \b arrives as backspace. It blanks column 21 in the
// current 0x0E, not in the initial attribute, and leaves the cursor there.
TEST(ReadLineEcho, ErasesWithTheCurrentAttributeAtTheCursor) {
    ScriptedConsole scripted;
    Console& con = scripted.console;
    con.moveCursor(20, 4);
    con.setAttribute(0x0E);
    scripted.platform.queueText("xy\b");
    scripted.platform.queueKey(keys::enter);
    EXPECT_EQ(readLine(scripted.console, 5), "x");
    EXPECT_EQ(con.cell(20, 4), (Cell{'x', 0x0E}));
    EXPECT_EQ(con.cell(21, 4), (Cell{' ', 0x0E}));
    EXPECT_EQ(con.cursorColumn(), 21);
}

// An extended key is one queue entry, so a single wait removes it completely and the next read
// gets 'a', not a leftover part of F1.
TEST(WaitKey, ConsumesAnExtendedKeyWhole) {
    ScriptedConsole scripted;
    scripted.platform.queueKeys({ExtendedKey::f1, 'a', 'b'});
    waitKey(scripted.console);
    EXPECT_EQ(readKey(scripted.console), 'a');
    waitKey(scripted.console);
    EXPECT_EQ(scripted.platform.pendingKeys(), 0u);
}

TEST(ReadKey, TakesAnExtendedKeyWholeAndAnOrdinaryOneAlone) {
    ScriptedConsole scripted;
    scripted.platform.queueKeys({ExtendedKey::deleteKey, keys::escape, 'q'});
    // This local hides the enumerator brought in by using enum, hence the qualified
    // ExtendedKey::deleteKey in the comparison.
    const Key deleteKey = readKey(scripted.console);
    EXPECT_TRUE(deleteKey.isExtended());
    EXPECT_EQ(deleteKey, ExtendedKey::deleteKey);
    EXPECT_NE(deleteKey, ExtendedKey::f1);
    const Key escape = readKey(scripted.console);
    EXPECT_FALSE(escape.isExtended());
    EXPECT_EQ(escape, keys::escape);
    EXPECT_EQ(readKey(scripted.console), 'q');
    EXPECT_EQ(scripted.platform.pendingKeys(), 0u);
}

// The second tone, of 0 hertz, is the tone being switched off; without it the sound would go on
// after the wait.
TEST(Sound, BeepIsA250HertzToneFor100Milliseconds) {
    ScriptedConsole scripted;
    beep(scripted.console);
    ASSERT_EQ(scripted.platform.tones.size(), 2u);
    EXPECT_EQ(scripted.platform.tones[0].hertz, 250);
    EXPECT_EQ(scripted.platform.tones[1].hertz, 0);
    EXPECT_EQ(scripted.platform.waits, std::vector<int>{100});
}

// A pause only waits: a key pressed meanwhile stays queued for the next read and does not shorten
// the pause.
TEST(Sound, PauseWaitsAndLeavesKeysPending) {
    ScriptedConsole scripted;
    scripted.platform.queueKeys({'k'});
    pause(scripted.console, 1000);
    EXPECT_EQ(scripted.platform.waits, std::vector<int>{1000});
    EXPECT_EQ(scripted.platform.pendingKeys(), 1u);
    EXPECT_TRUE(scripted.platform.tones.empty());
}

// A number entry: what it gives, what it shows, how often the bell rang, and
// whether it was cut short (a key refused for the width, nothing taken back
// after it).
struct EntryCase {
    const char* name;
    // The full number of characters taken, unlike the capacity of readLine: a width of 3 takes
    // three.
    int width;
    std::vector<Key> keys;
    EntryEnd end;
    std::string text;
    std::string shown;  // screen row 1 afterwards, trailing spaces dropped
    int bells;
    // Defaults to false so that only the cases ending with a refused key need to name it.
    bool cutShort = false;
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

// RefusedAgainAfterATakeBack, traced with width 3: 1, 2 and 3 are taken and 4 rings the bell.
// Backspace leaves "12" and clears the cut-short state, 5 makes "125", and 6 rings again and sets
// it. That gives two bells and cutShort true. Escape discards the text, wipes the echo and also
// clears the state.
const EntryCase kEntryCases[] = {
    {"Plain", 6, {'1', '2', kEnter}, EntryEnd::entered, "12", "12", 0},
    {"EnterAlone", 6, {kEnter}, EntryEnd::entered, "", "", 0},
    {"FullRingsAndTakesNothing", 3, {'1', '0', '0', '0', '5', kEnter}, EntryEnd::entered, "100", "100", 2, true},
    {"FullStillTakesBack", 3, {'1', '2', '3', '4', kBackspace, '9', kEnter}, EntryEnd::entered, "129", "129", 1},
    {"TakenBackAfterTheBell", 3, {'1', '2', '3', '4', kBackspace, kEnter}, EntryEnd::entered, "12", "12", 1},
    {"LeftArrowAfterTheBell", 3, {'1', '2', '3', '4', left, '3', kEnter}, EntryEnd::entered, "123", "123", 1},
    {"RefusedAgainAfterATakeBack", 3, {'1', '2', '3', '4', kBackspace, '5', '6', kEnter}, EntryEnd::entered, "125",
     "125", 2, true},
    {"EscAfterTheBell", 3, {'1', '2', '3', '4', keys::escape}, EntryEnd::cancelled, "", "", 1},
    {"EscCancelsAndErases", 6, {'-', '5', keys::escape}, EntryEnd::cancelled, "", "", 0},
    {"EscAlone", 6, {keys::escape}, EntryEnd::cancelled, "", "", 0},
    {"LettersAreTaken", 6, {'a', 'b', kEnter}, EntryEnd::entered, "ab", "ab", 0},
    {"LeftArrowTakesBack", 6, {'1', left, '2', kEnter}, EntryEnd::entered, "2", "2", 0},
    {"OtherExtendedKeysIgnored", 6, {'1', f1, deleteKey, right, kEnter}, EntryEnd::entered, "1", "1", 0},
};

class ReadEntry : public ::testing::TestWithParam<EntryCase> {
protected:
    ScriptedConsole scripted;
};

TEST_P(ReadEntry, TextEchoAndBell) {
    const EntryCase& c = GetParam();
    for (const Key key : c.keys) scripted.platform.queueKey(key);
    scripted.platform.queueText("Z");  // must stay unread
    const Entry entry = readEntry(scripted.console, c.width);
    EXPECT_EQ(entry.end, c.end);
    EXPECT_EQ(entry.text, c.text);
    EXPECT_EQ(scripted.platform.pendingKeys(), 1u);
    std::string shown = scripted.console.rowText(1);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.shown);
    // Typing began in column 1, so the cursor belongs right after the echoed text, and back in
    // column 1 when the entry was cancelled.
    EXPECT_EQ(scripted.console.cursorColumn(), static_cast<int>(c.shown.size()) + 1);
    EXPECT_EQ(scripted.platform.bells, c.bells);
    EXPECT_EQ(entry.cutShort, c.cutShort);
}

INSTANTIATE_TEST_SUITE_P(Input, ReadEntry, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// The form describes how the text is written, not its size: digits beyond 32 bits are still whole,
// with outOfRange set and a value of 0. Blank and other text also give 0, so the value alone does
// not tell a typed zero from a failure.
struct NumberCase {
    const char* text;
    TypedForm form;
    std::int32_t value;
    bool outOfRange;
};

// The typed text as a string literal, control characters escaped.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << ::testing::PrintToString(std::string(c.text)); }

class TypedNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TypedNumbers, Parse) {
    const NumberCase& c = GetParam();
    const TypedNumber n = parseTypedNumber(c.text);
    EXPECT_EQ(n.form, c.form);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.outOfRange, c.outOfRange);
    // number() yields a value only for whole text within range, which makes it the one answer a
    // caller can use without looking at the other fields.
    EXPECT_EQ(n.number().has_value(), c.form == TypedForm::whole && !c.outOfRange);
}

constexpr TypedForm kBlank = TypedForm::blank;
constexpr TypedForm kWhole = TypedForm::whole;
constexpr TypedForm kOther = TypedForm::other;

// White space is allowed at both ends, but a sign must be single and directly before the digits,
// so "- 5" and "+-5" are other. Both 32-bit limits are tried with their first neighbour beyond,
// and the 23-digit number would not fit in 64 bits either. The last literal is split because 5
// would otherwise join the \x1b escape.
INSTANTIATE_TEST_SUITE_P(
    Input, TypedNumbers,
    ::testing::Values(NumberCase{"", kBlank, 0, false}, NumberCase{" \t ", kBlank, 0, false},
                      NumberCase{"12abc", kOther, 0, false}, NumberCase{"  +7", kWhole, 7, false},
                      NumberCase{"7  ", kWhole, 7, false}, NumberCase{"-50", kWhole, -50, false},
                      NumberCase{"\t\n\v\f\r 42", kWhole, 42, false},
                      NumberCase{"2147483647", kWhole, 2147483647, false},
                      NumberCase{"-2147483648", kWhole, INT32_MIN, false},
                      NumberCase{"2147483648", kWhole, 0, true}, NumberCase{"-2147483649", kWhole, 0, true},
                      NumberCase{"9999999999", kWhole, 0, true},
                      NumberCase{"99999999999999999999999", kWhole, 0, true}, NumberCase{"abc", kOther, 0, false},
                      NumberCase{"-", kOther, 0, false}, NumberCase{"+", kOther, 0, false},
                      NumberCase{"+-5", kOther, 0, false}, NumberCase{"- 5", kOther, 0, false},
                      NumberCase{"0007", kWhole, 7, false}, NumberCase{"12 34", kOther, 0, false},
                      NumberCase{"\x1b" "5", kOther, 0, false}));

}  // namespace
