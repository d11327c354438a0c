#include "platform/windows/console_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/windows/pseudo_console.h"
#include "platform/windows/standard_handle.h"

using namespace orbitrant;

namespace {

// The platform needs a console as its standard input and output, and the
// tests have pipes there: each test that takes a console runs its body
// again in a child on a pseudo console (platform/windows/pseudo_console.h).
// Its status: 0 when the body passed.
void expectChildStatus(const PseudoConsoleRun& run, DWORD status) {
    if (!run.started) GTEST_SKIP() << "this system makes no pseudo console";
    EXPECT_EQ(run.status, status) << "the console showed:\n" << run.output;
}

// The active screen buffer: the program's, while it runs.
HANDLE activeScreen() {
    return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

std::vector<CHAR_INFO> readRow(HANDLE screen, SHORT row, SHORT columns = kScreenColumns) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns));
    SMALL_RECT region{0, row, static_cast<SHORT>(columns - 1), row};
    EXPECT_TRUE(::ReadConsoleOutputW(screen, cells.data(), COORD{columns, 1}, COORD{0, 0}, &region));
    return cells;
}

std::wstring rowText(HANDLE screen, SHORT row, SHORT columns = kScreenColumns) {
    std::wstring text;
    for (const CHAR_INFO& cell : readRow(screen, row, columns)) text += cell.Char.UnicodeChar;
    return text;
}

COORD cursorOf(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(::GetConsoleScreenBufferInfo(screen, &info));
    return info.dwCursorPosition;
}

void typeKey(WORD virtualKey, WORD scanCode, wchar_t character, bool down = true, DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode = scanCode;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = state;
    DWORD written = 0;
    ASSERT_TRUE(::WriteConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), &record, 1, &written));
    ASSERT_EQ(written, 1u);
}

// What start() changes and stop() gives back.
struct ConsoleState {
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    BOOL cursorVisible = FALSE;
    DWORD cursorSize = 0;
    WORD attribute = 0;
    COORD cursor{};
    bool operator==(const ConsoleState& other) const {
        return inputMode == other.inputMode && outputMode == other.outputMode &&
               cursorVisible == other.cursorVisible && cursorSize == other.cursorSize &&
               attribute == other.attribute && cursor.X == other.cursor.X && cursor.Y == other.cursor.Y;
    }
};

ConsoleState consoleState() {
    ConsoleState state;
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CONSOLE_CURSOR_INFO cursor{};
    EXPECT_TRUE(::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &state.inputMode));
    EXPECT_TRUE(::GetConsoleMode(out, &state.outputMode));
    EXPECT_TRUE(::GetConsoleCursorInfo(out, &cursor));
    EXPECT_TRUE(::GetConsoleScreenBufferInfo(out, &info));
    state.cursorVisible = cursor.bVisible;
    state.cursorSize = cursor.dwSize;
    state.attribute = info.wAttributes;
    state.cursor = info.dwCursorPosition;
    return state;
}

ScreenCells sampleCells() {
    ScreenCells cells{};
    const std::uint8_t row1[] = {'A', 0x1B, 0xC9, 0x00, 0x07, 0xFF, 0x7F, 0x0D};
    for (std::size_t i = 0; i < sizeof row1; ++i) cells[i] = Cell{row1[i], 0x1F};
    cells[1].attribute = 0x4E;
    cells[2].attribute = 0x9F;  // the blink bit is not shown
    cells[24 * kScreenColumns] = Cell{'Z', 0x70};
    return cells;
}

// Every byte shows as its code page 437 glyph, control bytes too, in the
// model's colours; the cursor stands where the model has it; only changed
// rows are written; the console is given back as it was.
void presentAndGiveBack(bool ownScreenBuffer) {
    const ConsoleState before = consoleState();
    ConsoleOptions options;
    options.ownScreenBuffer = ownScreenBuffer;
    WindowsConsolePlatform platform(options);
    ASSERT_TRUE(platform.start());
    EXPECT_FALSE(platform.start());
    const ConsoleState taken = consoleState();
    EXPECT_EQ(taken.inputMode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE), 0u);
    EXPECT_NE(taken.inputMode & ENABLE_WINDOW_INPUT, 0u);

    platform.present(sampleCells(), 5, 3);
    HANDLE screen = activeScreen();
    const std::vector<CHAR_INFO> row = readRow(screen, 0);
    const std::wstring glyphs = L"A\u2190\u2554 \u2022\u00a0\u2302\u266a";
    for (std::size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(row[i].Char.UnicodeChar, glyphs[i]) << i;
    EXPECT_EQ(row[0].Attributes, 0x1F);
    EXPECT_EQ(row[1].Attributes, 0x4E);
    EXPECT_EQ(row[2].Attributes, 0x1F);
    EXPECT_EQ(readRow(screen, 24)[0].Char.UnicodeChar, L'Z');
    EXPECT_EQ(readRow(screen, 24)[0].Attributes, 0x70);
    COORD cursor = cursorOf(screen);
    EXPECT_EQ(cursor.X, 4);
    EXPECT_EQ(cursor.Y, 2);

    // A cell changed behind the platform's back stays so while its row does
    // not change in the model.
    CHAR_INFO marker{};
    marker.Char.UnicodeChar = L'#';
    marker.Attributes = 0x07;
    SMALL_RECT at{0, 10, 0, 10};
    ASSERT_TRUE(::WriteConsoleOutputW(screen, &marker, COORD{1, 1}, COORD{0, 0}, &at));
    ScreenCells changed = sampleCells();
    changed[kScreenColumns + 3] = Cell{'q', 0x02};
    platform.present(changed, 1, 1);
    EXPECT_EQ(readRow(screen, 10)[0].Char.UnicodeChar, L'#');
    EXPECT_EQ(readRow(screen, 1)[3].Char.UnicodeChar, L'q');
    cursor = cursorOf(screen);
    EXPECT_EQ(cursor.X, 0);
    EXPECT_EQ(cursor.Y, 0);
    ::CloseHandle(screen);

    platform.stop();
    platform.stop();
    EXPECT_TRUE(consoleState() == before);
}

TEST(WindowsConsolePlatform, PresentsGlyphsOnTheAlternateScreenAndGivesTheConsoleBack) {
    if (inPseudoConsoleChild()) return presentAndGiveBack(false);
    expectChildStatus(runInPseudoConsole(80, 25), 0);
}

TEST(WindowsConsolePlatform, PresentsGlyphsOnAScreenBufferOfItsOwnAndGivesTheConsoleBack) {
    if (inPseudoConsoleChild()) return presentAndGiveBack(true);
    expectChildStatus(runInPseudoConsole(80, 25), 0);
}

TEST(WindowsConsolePlatform, KeysComeFromTheConsoleRecords) {
    if (inPseudoConsoleChild()) {
        WindowsConsolePlatform platform;
        ASSERT_TRUE(platform.start());
        typeKey('A', 30, L'a');
        typeKey('A', 30, L'a', false);
        typeKey(VK_SHIFT, 42, 0, true, SHIFT_PRESSED);
        typeKey(VK_F1, 59, 0);
        typeKey(0, 0, 0);
        typeKey(VK_ESCAPE, 1, 0);
        typeKey(0, 0, L'\u00e9');
        EXPECT_EQ(platform.readKey(), Key('a'));
        EXPECT_EQ(platform.readKey(), Key(ExtendedKey::f1));
        EXPECT_EQ(platform.readKey(), keys::escape);
        // Keys typed during a wait stay for the next read.
        platform.wait(50);
        EXPECT_EQ(platform.readKey(), Key::character(0x82));
        return;
    }
    expectChildStatus(runInPseudoConsole(80, 25), 0);
}

// The keys as a terminal sends them, through the console's own reading of
// them: F1, Up, Delete, a letter, ESC alone.
TEST(WindowsConsolePlatform, KeysTypedOnTheTerminalArriveByScanCode) {
    if (inPseudoConsoleChild()) {
        WindowsConsolePlatform platform;
        ASSERT_TRUE(platform.start());
        ScreenCells cells{};
        const std::string ready = "READY";
        for (std::size_t i = 0; i < ready.size(); ++i) cells[i].character = static_cast<std::uint8_t>(ready[i]);
        platform.present(cells, 1, 2);
        EXPECT_EQ(platform.readKey(), Key(ExtendedKey::f1));
        EXPECT_EQ(platform.readKey(), Key(ExtendedKey::up));
        EXPECT_EQ(platform.readKey(), Key(ExtendedKey::deleteKey));
        EXPECT_EQ(platform.readKey(), Key('x'));
        EXPECT_EQ(platform.readKey(), keys::escape);
        return;
    }
    expectChildStatus(runInPseudoConsole(80, 25, "\x1bOP\x1b[A\x1b[3~x\x1b", "READY"), 0);
}

// Ctrl-C ends the program with the status a shell gives an interrupted one
// on POSIX systems also when the console hands it over as a key (Windows'
// consoles do with processed input off; the console's event is tested in
// ending_events_test.cpp).
TEST(WindowsConsolePlatform, CtrlCTypedAsAKeyEndsWithStatus130) {
    if (inPseudoConsoleChild()) {
        WindowsConsolePlatform platform;
        ASSERT_TRUE(platform.start());
        typeKey('C', 46, L'\x03', true, LEFT_CTRL_PRESSED);
        platform.readKey();
        return;
    }
    expectChildStatus(runInPseudoConsole(80, 25), 130);
}

// A window smaller than 80x24 shows the enlarge message instead of the
// screen; keys typed meanwhile are dropped, ESC ends the run.
TEST(WindowsConsolePlatform, ASmallWindowGetsTheEnlargeMessage) {
    if (inPseudoConsoleChild()) {
        ConsoleOptions options;
        options.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun;
        WindowsConsolePlatform platform(options);
        ASSERT_TRUE(platform.start());
        platform.present(sampleCells(), 5, 3);
        HANDLE screen = activeScreen();
        const std::wstring first = L"Please enlarge the console window to 80x24 (now 79x24).";
        const std::wstring second = L"ESC ends the program.";
        EXPECT_EQ(rowText(screen, 0, 79), first + std::wstring(79 - first.size(), L' '));
        EXPECT_EQ(rowText(screen, 1, 79), second + std::wstring(79 - second.size(), L' '));
        EXPECT_EQ(rowText(screen, 2, 79), std::wstring(79, L' '));
        const COORD cursor = cursorOf(screen);
        EXPECT_EQ(cursor.X, 21);
        EXPECT_EQ(cursor.Y, 1);
        typeKey('A', 30, L'a');
        typeKey(VK_ESCAPE, 1, L'\x1b');
        EXPECT_THROW(platform.wait(100), EscapeAtEnlargeMessage);
        return;
    }
    expectChildStatus(runInPseudoConsole(79, 24), 0);
}

// Not a console (here: files): start() refuses and changes nothing; stop()
// still writes the problem lines on the error output, stamped, as a log's.
TEST(WindowsConsolePlatform, WithoutAConsoleStartRefusesAndStopWritesTheProblemLines) {
    const RedirectedStandardHandle in(STD_INPUT_HANDLE);
    const RedirectedStandardHandle out(STD_OUTPUT_HANDLE);
    const RedirectedStandardHandle err(STD_ERROR_HANDLE);
    WindowsConsolePlatform platform;
    EXPECT_FALSE(WindowsConsolePlatform::outputIsConsole());
    EXPECT_FALSE(platform.start());
    platform.problem(Severity::warning, "orbitrant: TWPLAN.DAT is busy; retry later.");
    platform.problem(Severity::error, "second \x1b line");
    platform.stop();
    platform.stop();
    // "2027-01-02 22:53:04 " before each line.
    std::string said = err.written();
    for (const char* line : {"orbitrant: TWPLAN.DAT is busy; retry later.\r\n", "second ? line\r\n"}) {
        ASSERT_GE(said.size(), 20u) << said;
        EXPECT_EQ(said[4], '-');
        EXPECT_EQ(said[13], ':');
        EXPECT_EQ(said[19], ' ');
        said.erase(0, 20);
        ASSERT_TRUE(said.starts_with(line)) << said;
        said.erase(0, std::string_view(line).size());
    }
    EXPECT_EQ(said, "");
    EXPECT_EQ(out.written(), "");
}

}  // namespace
