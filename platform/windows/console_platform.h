#pragma once
// The Windows console as the program's screen: cells written with
// WriteConsoleOutputW as the code page 437 glyphs, keys read with
// ReadConsoleInputW (whose scan codes are the DOS ones), and the console's
// modes, colours, cursor and contents given back on every way out: stop(),
// the destructor, and the ending events and crashes of
// platform/windows/ending_events.h.
//
// The program's screen is the console's alternate screen where the console
// takes the virtual terminal sequences (Windows 10 and later, wine), as on a
// terminal; elsewhere a screen buffer of its own, made active for the run.
// Either way the console's own contents are left as they were.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_platform.h"
#include "platform/windows/ending_events.h"

namespace orbitrant {

struct ConsoleOptions : ScreenOptions {
    // Draw on a screen buffer of the program's own even where the console
    // takes virtual terminal sequences: the way of older consoles, for tests.
    bool ownScreenBuffer = false;
};

class WindowsConsolePlatform final : public ScreenPlatform, private ConsoleKeeper {
public:
    explicit WindowsConsolePlatform(const ConsoleOptions& options = {});
    ~WindowsConsolePlatform() override;

    // Whether the standard output is a console (a pipe, a file or NUL is not).
    static bool outputIsConsole();

    // start() takes the console: input mode, the program's screen, the
    // handlers of the ending events. It refuses, with nothing changed, when
    // the standard input and output are not both a console, or the console
    // refused.

    // Where the cursor stood in the window at start (1,1 when it is not known,
    // as under wine), within 80x25, and the console's attribute at start.
    int startColumn() const override { return startColumn_; }
    int startRow() const override { return startRow_; }
    std::uint8_t startAttribute() const override { return startAttribute_; }

    void bell() override;
    void toneOn(int hertz) override;
    void toneOff() override {}

private:
    struct Console;  // the system's handles and what was saved

    bool takeScreen() override;
    void giveScreenBack() override;
    ScreenSize screenSize() override;
    // The window's size and place, read again (the window is looked at on
    // every wait: a console resized without a change of its buffer sends no
    // event).
    std::optional<ScreenSize> takeResize() override;
    // Waits for console input and takes the keys that came. Ctrl-C typed as
    // a key ends the program.
    void awaitInput(int milliseconds) override;
    void drawCells(const ScreenCells& cells, int column, int row, int rows) override;
    void drawMessage(const std::vector<std::string>& lines) override;
    void writeProblemLine(Severity severity, std::string_view line) override;

    // ConsoleKeeper: an ending event gives the console back.
    void giveBack() noexcept override;
    // Under the console lock.
    void giveBackLocked() noexcept;
    // Reads the window's size; true when it changed since the last reading
    // (everything is then drawn anew).
    bool readSize();
    void drawRows(const ScreenCells& cells, int column, int row, int rows);
    void drawEnlargeMessage(const std::vector<std::string>& lines);
    // The console has gone away: ends the program as a hang-up does.
    [[noreturn]] void consoleGone();

    ConsoleOptions options_;
    std::unique_ptr<Console> console_;
    int startColumn_ = 1;
    int startRow_ = 1;
    std::uint8_t startAttribute_ = 0x07;

    // What the console shows of the cells.
    ScreenCells shown_{};
    bool shownValid_ = false;
    bool clearFirst_ = false;  // the window changed size: blanked before the next draw
};

}  // namespace orbitrant
