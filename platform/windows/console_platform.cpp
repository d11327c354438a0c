#include "platform/windows/console_platform.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "console/glyphs.h"
#include "console/log_line.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/log_output.h"

namespace orbitrant {

namespace {

// How often a wait for a key looks at the window's size: a console resized
// without a change of its buffer sends no event.
constexpr int kSizeCheckMs = 250;

// Taking the terminal behind a console with virtual terminal sequences: the
// alternate screen, cleared, the cursor at the top left. Giving it back:
// colours reset, the alternate screen left (the console's own screen and
// cursor come back).
constexpr std::wstring_view kEnterAlternateScreen = L"\x1b[?1049h\x1b[H\x1b[2J";
constexpr std::wstring_view kLeaveAlternateScreen = L"\x1b[0m\x1b[?1049l";

// The glyph of every code page 437 byte as the console's UTF-16 character:
// control bytes too (0x1B is U+2190), so that no byte of a record or a key
// reaches the console as a control character. All of them lie in the
// Basic Multilingual Plane.
const std::array<wchar_t, 256>& glyphs() {
    static const std::array<wchar_t, 256> table = [] {
        std::array<wchar_t, 256> glyph{};
        for (int byte = 0; byte < 256; ++byte) {
            glyph[byte] = static_cast<wchar_t>(cellGlyph(static_cast<std::uint8_t>(byte)));
        }
        return glyph;
    }();
    return table;
}

// The console's attribute of a model attribute: the same four bits of
// foreground and three of background; the blink bit is not shown (on the
// console it would make the background bright), as on a terminal.
WORD consoleAttribute(std::uint8_t attribute) { return static_cast<WORD>(attribute & 0x7F); }

bool writeText(HANDLE console, std::wstring_view text) {
    DWORD written = 0;
    return ::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Blanks the window of `console` in `attribute` and puts the cursor at its
// top left. A row at a time from a buffer of its own: this runs on the way
// out after a crash too, when the heap may not serve.
void clearWindow(HANDLE console, WORD attribute) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(console, &info)) return;
    const SMALL_RECT window = info.srWindow;
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attribute;
    std::array<CHAR_INFO, 256> cells;
    cells.fill(blank);
    for (SHORT y = window.Top; y <= window.Bottom; ++y) {
        for (int x = window.Left; x <= window.Right; x += static_cast<int>(cells.size())) {
            const int right = std::min<int>(window.Right, x + static_cast<int>(cells.size()) - 1);
            SMALL_RECT region{static_cast<SHORT>(x), y, static_cast<SHORT>(right), y};
            ::WriteConsoleOutputW(console, cells.data(), COORD{static_cast<SHORT>(right - x + 1), 1}, COORD{0, 0},
                                  &region);
        }
    }
    ::SetConsoleCursorPosition(console, COORD{window.Left, window.Top});
}

}  // namespace

struct WindowsConsolePlatform::Console {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    // Where the program draws: the output itself (on its alternate screen),
    // or a screen buffer of the program's own.
    HANDLE screen = nullptr;
    bool ownBuffer = false;
    bool alternateScreen = false;

    // What start() found, given back by giveBack().
    DWORD inputMode = 0;
    DWORD outputMode = 0;
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    CONSOLE_CURSOR_INFO cursor{};
    bool cursorChanged = false;
    // Set while the console is the program's (under the console lock).
    bool taken = false;

    // The window, as last read.
    SHORT left = 0;
    SHORT top = 0;
    int columns = kScreenColumns;
    int rows = kScreenRows;
};

WindowsConsolePlatform::WindowsConsolePlatform(const ConsoleOptions& options)
    : ScreenPlatform(options, ScreenKind::consoleWindow), options_(options), console_(std::make_unique<Console>()) {}

WindowsConsolePlatform::~WindowsConsolePlatform() { stop(); }

bool WindowsConsolePlatform::outputIsConsole() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool WindowsConsolePlatform::takeScreen() {
    Console& c = *console_;
    c.input = ::GetStdHandle(STD_INPUT_HANDLE);
    c.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Both must be a console: GetConsoleMode fails on a pipe, a file and NUL
    // (which is a character device as well).
    if (!::GetConsoleMode(c.input, &c.inputMode) || !::GetConsoleMode(c.output, &c.outputMode)) return false;
    c.info.cbSize = sizeof c.info;
    if (!::GetConsoleScreenBufferInfoEx(c.output, &c.info) || !::GetConsoleCursorInfo(c.output, &c.cursor)) {
        return false;
    }

    installEndingHandlers();
    setConsoleKeeper(this);
    bool taken = false;
    {
        const ConsoleLock lock;
        c.taken = true;  // from here on giveBack() restores what was changed
        // Keys one by one as records, the size changes too; no line editing
        // or echo, no quick edit (a stray click would select text and stop
        // the program's output, maybe while it holds a lock). Ctrl-C stays
        // the console's event, as a terminal's interrupt stays a signal, so
        // that it ends the program at once wherever it is.
        taken = ::SetConsoleMode(c.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | ENABLE_PROCESSED_INPUT);
        if (taken) {
            const DWORD base = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
            c.alternateScreen = !options_.ownScreenBuffer &&
                                (::SetConsoleMode(c.output, base | DISABLE_NEWLINE_AUTO_RETURN) ||
                                 ::SetConsoleMode(c.output, base));
            if (c.alternateScreen) {
                c.screen = c.output;
                taken = writeText(c.output, kEnterAlternateScreen);
            } else {
                // A console without the sequences: a screen buffer of the
                // program's own, as large as the window, made active.
                c.screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                       nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
                c.ownBuffer = c.screen != INVALID_HANDLE_VALUE;
                if (c.ownBuffer) {
                    const SMALL_RECT& window = c.info.srWindow;
                    ::SetConsoleScreenBufferSize(
                        c.screen, COORD{static_cast<SHORT>(window.Right - window.Left + 1),
                                        static_cast<SHORT>(window.Bottom - window.Top + 1)});
                    taken = ::SetConsoleActiveScreenBuffer(c.screen) != 0;
                } else {
                    c.screen = nullptr;
                    taken = false;
                }
            }
        }
        if (taken && !c.cursor.bVisible) {
            const CONSOLE_CURSOR_INFO visible{c.cursor.dwSize, TRUE};
            c.cursorChanged = ::SetConsoleCursorInfo(c.screen, &visible) != 0;
        }
        if (!taken) giveBackLocked();
    }
    if (!taken) {
        setConsoleKeeper(nullptr);
        return false;
    }

    // The cursor in the window at start; under wine always its top left,
    // since wine's console does not know where the terminal's cursor is.
    const SMALL_RECT& window = c.info.srWindow;
    startColumn_ = std::clamp(c.info.dwCursorPosition.X - window.Left + 1, 1, kScreenColumns);
    startRow_ = std::clamp(c.info.dwCursorPosition.Y - window.Top + 1, 1, kScreenRows);
    startAttribute_ = static_cast<std::uint8_t>(c.info.wAttributes & 0x7F);
    shownValid_ = false;
    readSize();
    clearFirst_ = false;  // the program's screen starts blank
    return true;
}

ScreenSize WindowsConsolePlatform::screenSize() { return ScreenSize{console_->columns, console_->rows}; }

void WindowsConsolePlatform::giveBack() noexcept { giveBackLocked(); }

void WindowsConsolePlatform::giveBackLocked() noexcept {
    Console& c = *console_;
    if (!c.taken) return;
    c.taken = false;
    if (c.alternateScreen) {
        // The alternate screen blanked and the cursor at its top left first:
        // wine's console keeps its own copy of the screen, which it goes on
        // drawing from (a line written after the run would bring back the
        // program's cells around it), and counts its rows from its cursor.
        clearWindow(c.output, c.info.wAttributes);
        writeText(c.output, kLeaveAlternateScreen);
        // The console's cursor where it was: on Windows it is there already
        // (the alternate screen had its own); wine, which took the sequence
        // for printed text, would otherwise place the next line after it.
        ::SetConsoleCursorPosition(c.output, c.info.dwCursorPosition);
        c.alternateScreen = false;
    }
    if (c.ownBuffer) {
        ::SetConsoleActiveScreenBuffer(c.output);
        ::CloseHandle(c.screen);
        c.ownBuffer = false;
    }
    c.screen = nullptr;
    if (c.cursorChanged) {
        ::SetConsoleCursorInfo(c.output, &c.cursor);
        c.cursorChanged = false;
    }
    ::SetConsoleTextAttribute(c.output, c.info.wAttributes);
    // Keys typed ahead go with the program, as a terminal's do.
    ::FlushConsoleInputBuffer(c.input);
    ::SetConsoleMode(c.output, c.outputMode);
    ::SetConsoleMode(c.input, c.inputMode);
}

void WindowsConsolePlatform::giveScreenBack() {
    {
        const ConsoleLock lock;
        giveBackLocked();
    }
    setConsoleKeeper(nullptr);
}

void WindowsConsolePlatform::writeProblemLine(Severity severity, std::string_view line) {
    // Said as the screen is given back: nothing is left to tell of a failure.
    // An error output that is no console is a log, whose lines are stamped.
    DWORD mode = 0;
    const bool console = ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
    (void)StandardLineOutput(StandardStream::error, console ? LineStamp::none : LineStamp::localTime)
        .writeLine(severity, line);
}

bool WindowsConsolePlatform::readSize() {
    Console& c = *console_;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(c.screen, &info)) return false;
    // The window, not the buffer: Windows' buffers are thousands of rows
    // high, and only the window is seen.
    const SMALL_RECT& window = info.srWindow;
    const int columns = window.Right - window.Left + 1;
    const int rows = window.Bottom - window.Top + 1;
    if (columns == c.columns && rows == c.rows && window.Left == c.left && window.Top == c.top) return false;
    c.columns = columns;
    c.rows = rows;
    c.left = window.Left;
    c.top = window.Top;
    shownValid_ = false;
    clearFirst_ = true;
    return true;
}

std::optional<ScreenSize> WindowsConsolePlatform::takeResize() {
    const ConsoleLock lock;
    if (!console_->taken || !readSize()) return std::nullopt;
    return ScreenSize{console_->columns, console_->rows};
}

void WindowsConsolePlatform::drawCells(const ScreenCells& cells, int column, int row, int rows) {
    const ConsoleLock lock;
    if (!console_->taken) return;  // given back on an ending event
    drawRows(cells, column, row, rows);
}

void WindowsConsolePlatform::drawRows(const ScreenCells& cells, int column, int row, int rows) {
    Console& c = *console_;
    const auto& glyph = glyphs();
    if (clearFirst_) {
        // What a resize left beside or below the 80x25 cells goes, as on a
        // terminal, where the screen is cleared before a full redraw.
        clearWindow(c.screen, 0x07);
        clearFirst_ = false;
    }
    std::array<CHAR_INFO, kScreenColumns * kScreenRows> out{};
    // Each run of changed rows is one write.
    int y = 0;
    while (y < rows) {
        const auto rowChanged = [&](int at) {
            const auto begin = cells.begin() + at * kScreenColumns;
            return !shownValid_ || !std::equal(begin, begin + kScreenColumns, shown_.begin() + at * kScreenColumns);
        };
        if (!rowChanged(y)) {
            ++y;
            continue;
        }
        const int first = y;
        while (y < rows && rowChanged(y)) ++y;
        const int count = y - first;
        for (int i = 0; i < count * kScreenColumns; ++i) {
            const Cell& cell = cells[static_cast<std::size_t>(first * kScreenColumns + i)];
            out[static_cast<std::size_t>(i)].Char.UnicodeChar = glyph[cell.character];
            out[static_cast<std::size_t>(i)].Attributes = consoleAttribute(cell.attribute);
        }
        SMALL_RECT region{c.left, static_cast<SHORT>(c.top + first), static_cast<SHORT>(c.left + kScreenColumns - 1),
                          static_cast<SHORT>(c.top + y - 1)};
        ::WriteConsoleOutputW(c.screen, out.data(), COORD{kScreenColumns, static_cast<SHORT>(count)}, COORD{0, 0},
                              &region);
    }
    std::copy(cells.begin(), cells.begin() + rows * kScreenColumns, shown_.begin());
    shownValid_ = true;
    const int x = std::clamp(column, 1, kScreenColumns) - 1;
    const int cursorY = std::clamp(row, 1, rows) - 1;
    ::SetConsoleCursorPosition(c.screen,
                               COORD{static_cast<SHORT>(c.left + x), static_cast<SHORT>(c.top + cursorY)});
}

void WindowsConsolePlatform::drawMessage(const std::vector<std::string>& lines) {
    const ConsoleLock lock;
    if (!console_->taken) return;
    drawEnlargeMessage(lines);
    shownValid_ = false;
}

void WindowsConsolePlatform::drawEnlargeMessage(const std::vector<std::string>& lines) {
    Console& c = *console_;
    // The lines alone on the cleared window in the console's default
    // colours, the cursor after them.
    const int columns = std::max(c.columns, 1);
    const int rows = std::max(c.rows, 1);
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = 0x07;
    std::vector<CHAR_INFO> out(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), blank);
    for (std::size_t y = 0; y < lines.size(); ++y) {
        for (std::size_t x = 0; x < lines[y].size(); ++x) {
            out[y * static_cast<std::size_t>(columns) + x].Char.UnicodeChar = static_cast<wchar_t>(lines[y][x]);
        }
    }
    SMALL_RECT region{c.left, c.top, static_cast<SHORT>(c.left + columns - 1), static_cast<SHORT>(c.top + rows - 1)};
    ::WriteConsoleOutputW(c.screen, out.data(), COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)},
                          COORD{0, 0}, &region);
    clearFirst_ = false;
    const int lastLine = static_cast<int>(lines.size()) - 1;
    const int x = std::min(static_cast<int>(lines.back().size()), columns - 1);
    ::SetConsoleCursorPosition(c.screen, COORD{static_cast<SHORT>(c.left + x), static_cast<SHORT>(c.top + lastLine)});
}

void WindowsConsolePlatform::awaitInput(int milliseconds) {
    Console& c = *console_;
    const int timeout = milliseconds < 0 ? kSizeCheckMs : std::min(milliseconds, kSizeCheckMs);
    const DWORD waited = ::WaitForSingleObject(c.input, static_cast<DWORD>(timeout));
    if (waited == WAIT_FAILED) consoleGone();
    if (waited != WAIT_OBJECT_0) return;
    std::array<INPUT_RECORD, 64> records{};
    DWORD count = 0;
    if (!::ReadConsoleInputW(c.input, records.data(), static_cast<DWORD>(records.size()), &count)) consoleGone();
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType != KEY_EVENT) continue;  // a size change is read by takeResize()
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        const ConsoleKeys typed = translateKeyRecord(ConsoleKeyRecord{
            key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode, key.wVirtualScanCode,
            static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
        if (typed.interrupt) endProcess(ending_status::interrupted);
        for (const Key typedKey : typed.keys) keyTyped(typedKey);
    }
}

void WindowsConsolePlatform::bell() {
    // The console sounds BEL itself (processed output); MessageBeep would
    // bring in user32.dll, after which Windows no longer sends a console
    // program the log-off and shutdown events.
    const ConsoleLock lock;
    if (console_->taken) writeText(console_->screen, L"\a");
}

void WindowsConsolePlatform::toneOn(int) {
    bell();  // Beep() would hold the program for the tone's length
}

void WindowsConsolePlatform::consoleGone() {
    stop();
    endProcess(ending_status::hungUp);
}

}  // namespace orbitrant
