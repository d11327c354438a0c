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
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_platform.h"
#include "platform/windows/ending_events.h"

namespace orbitrant {

struct ConsoleOptions {
    // Called when ESC is pressed while the window is too small and the
    // enlarge message shows: the program ends there, as ESC at the menu ends
    // it. When it returns (or is not set), the key is dropped like any other.
    std::function<void()> onEscapeWhileTooSmall;
    // Draw on a screen buffer of the program's own even where the console
    // takes virtual terminal sequences: the way of older consoles, for tests.
    bool ownScreenBuffer = false;
};

class WindowsConsolePlatform final : public ScreenPlatform, private ConsoleKeeper {
public:
    explicit WindowsConsolePlatform(const ConsoleOptions& options = {});
    ~WindowsConsolePlatform() override;
    WindowsConsolePlatform(const WindowsConsolePlatform&) = delete;
    WindowsConsolePlatform& operator=(const WindowsConsolePlatform&) = delete;

    // Whether the standard output is a console (a pipe, a file or NUL is not).
    static bool outputIsConsole();

    // Takes the console: input mode, the program's screen, the handlers of
    // the ending events. False, with nothing changed, when the standard
    // input and output are not both a console, or the console refused.
    bool start() override;
    // Gives the console back, then writes the problem lines on the error
    // output, unstamped. Idempotent.
    void stop() override;

    // Where the cursor stood in the window at start (1,1 when it is not known,
    // as under wine), within 80x25, and the console's attribute at start.
    int startColumn() const override { return startColumn_; }
    int startRow() const override { return startRow_; }
    std::uint8_t startAttribute() const override { return startAttribute_; }

    void present(const ScreenCells& cells, int column, int row) override;
    Key readKey() override;
    void bell() override;
    void toneOn(int hertz) override;
    void toneOff() override {}
    void wait(int milliseconds) override;
    void problem(Severity severity, std::string_view line) override;

private:
    struct Console;  // the system's handles and what was saved

    void giveBack() noexcept override;
    // Under the console lock.
    void giveBackLocked() noexcept;
    // Reads the window's size; true when it changed since the last reading
    // (everything is then drawn anew).
    bool readSize();
    bool sizeFits() const;
    void presentLocked();
    void drawRows();
    void drawEnlargeMessage();
    // Waits up to `milliseconds` for console input and takes what came: keys
    // into pending_, a size change as a redraw. Keys typed while the window
    // is too small are dropped.
    void takeInput(int milliseconds);
    void redrawIfResized();
    void dropKeysWhileTooSmall();
    // The console has gone away: ends the program as a hang-up does.
    [[noreturn]] void consoleGone();

    ConsoleOptions options_;
    std::unique_ptr<Console> console_;
    bool started_ = false;
    int startColumn_ = 1;
    int startRow_ = 1;
    std::uint8_t startAttribute_ = 0x07;
    std::deque<Key> pending_;

    // What was last presented, and what the console shows of it.
    ScreenCells lastCells_{};
    int lastColumn_ = 1;
    int lastRow_ = 1;
    bool presented_ = false;
    ScreenCells shown_{};
    bool shownValid_ = false;
    bool messageShown_ = false;
    bool clearFirst_ = false;  // the window changed size: blanked before the next draw

    struct Problem {
        Severity severity;
        std::string line;
    };
    std::vector<Problem> problems_;
};

}  // namespace orbitrant
