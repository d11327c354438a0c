#pragma once
// The Windows console as the program's screen: cells written with
// WriteConsoleOutputW as the code page 437 glyphs, keys read with
// ReadConsoleInputW (whose scan codes are the DOS ones), and the console's
// modes, size, colours, cursor and contents given back on every way out.

#include <functional>

#include "console/screen_platform.h"

namespace orbitrant {

struct ConsoleOptions {
    // Called when ESC is pressed while the window is too small and the
    // enlarge message shows: the program ends there, as ESC at the menu ends
    // it. When it returns (or is not set), the key is dropped like any other.
    std::function<void()> onEscapeWhileTooSmall;
};

class WindowsConsolePlatform final : public ScreenPlatform {
public:
    explicit WindowsConsolePlatform(const ConsoleOptions& options = {});
    ~WindowsConsolePlatform() override;
    WindowsConsolePlatform(const WindowsConsolePlatform&) = delete;
    WindowsConsolePlatform& operator=(const WindowsConsolePlatform&) = delete;

    // Whether the standard output is a console (a pipe, a file or NUL is not).
    static bool outputIsConsole();

    bool start() override;
    void stop() override;
    int startColumn() const override { return 1; }
    int startRow() const override { return 1; }
    std::uint8_t startAttribute() const override { return 0x07; }

    void present(const ScreenCells& cells, int column, int row) override;
    Key readKey() override;
    void bell() override;
    void toneOn(int hertz) override;
    void toneOff() override {}
    void wait(int milliseconds) override;
    void problem(Severity severity, std::string_view line) override;

private:
    ConsoleOptions options_;
};

}  // namespace orbitrant
