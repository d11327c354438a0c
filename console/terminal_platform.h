#pragma once
// The console platform of a real terminal: raw keyboard input through
// termios, the 80x25 model drawn on the alternate screen with code page 437
// glyphs and ANSI colours, the terminal bell for tones, and the terminal
// given back on every way out (stop(), the destructor, and the terminating,
// crash and suspend signals).

#include <termios.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/key_decoder.h"

// True when the locale's character set is UTF-8 (nl_langinfo(CODESET) of the
// environment's LC_CTYPE, or LC_ALL / LC_CTYPE / LANG naming UTF-8).
bool localeUsesUtf8();

struct TerminalOptions {
    std::optional<bool> utf8;        // from the locale when not given
    bool assumeFullSize = false;     // take 80x25 instead of asking TIOCGWINSZ
    bool handleSignals = true;       // restore on signals (tests may turn it off)
    int escapeDelayMs = 25;          // how long a lone ESC waits for more bytes
    int cursorReplyMs = 200;         // how long start() waits for the cursor report
};

// Saves the modes of a terminal and sets raw input; gives the saved modes
// back on restore() or destruction.
class TermiosGuard {
public:
    explicit TermiosGuard(int fd) : fd_(fd) {}
    ~TermiosGuard() { restore(); }
    TermiosGuard(const TermiosGuard&) = delete;
    TermiosGuard& operator=(const TermiosGuard&) = delete;

    // Keys arrive one by one, unechoed and untranslated; Ctrl-C, Ctrl-\ and
    // Ctrl-Z still raise their signals. False (nothing changed) on failure.
    bool enterRaw();
    // Back to the saved modes; typed-ahead input is dropped. Idempotent.
    void restore();
    bool active() const { return active_; }
    const termios& saved() const { return saved_; }
    const termios& raw() const { return raw_; }

private:
    int fd_;
    bool active_ = false;
    termios saved_{};
    termios raw_{};
};

// Turns the console model into terminal output: keeps a copy of what the
// terminal shows and produces the bytes that bring it up to date.
class Renderer {
public:
    explicit Renderer(bool utf8);

    // The next render draws everything (after a clear).
    void invalidate() { valid_ = false; }
    // Appends to `out` the bytes that make the terminal show `cells`, with the
    // cursor at (column, row), screen coordinates 1-based.
    void render(const ScreenCells& cells, int column, int row, std::string& out);

private:
    void moveTo(int x, int y, std::string& out);
    void setAttribute(std::uint8_t attribute, bool blank, std::string& out);

    std::array<std::string, 256> glyphs_;
    ScreenCells shown_{};
    bool valid_ = false;
    int cursorX_ = -1;  // where the terminal's cursor is, 0-based; -1 unknown
    int cursorY_ = -1;
    int foreground_ = -1;  // colours last sent; -1 unknown
    int background_ = -1;
};

class TerminalPlatform : public ConsolePlatform {
public:
    explicit TerminalPlatform(int inFd = 0, int outFd = 1);
    TerminalPlatform(int inFd, int outFd, const TerminalOptions& options);
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    // Takes the terminal: raw input, signal handlers, the cursor position
    // asked for, the alternate screen. False, with nothing changed, when the
    // descriptors are not terminals (or another TerminalPlatform is started).
    bool start();
    // Gives the terminal back, then prints the problem lines on the error
    // output. Idempotent.
    void stop();
    bool started() const { return started_; }

    // Where the terminal's cursor stood at start (1,1 when it did not say),
    // within 80x25, and the attribute the model starts with.
    int startColumn() const { return startColumn_; }
    int startRow() const { return startRow_; }
    std::uint8_t startAttribute() const { return 0x07; }

    void present(const ScreenCells& cells, int column, int row) override;
    int readKey() override;
    void bell() override;
    void toneOn(int hertz) override;
    void toneOff() override {}
    void wait(int milliseconds) override;
    void problem(std::string_view line) override;

private:
    using Clock = std::chrono::steady_clock;

    bool writeAll(std::string_view bytes);
    void updateSize();
    bool sizeFits() const { return columns_ >= kScreenColumns && rows_ >= kScreenRows; }
    // After SIGWINCH or SIGCONT: the size read again, everything to be redrawn.
    bool takeRefresh();
    void handleSignalledRefresh();
    // Waits up to timeoutMs (-1: no limit) for input or a signal, reads what
    // came into the decoder and gives a lone ESC its due.
    void waitForInput(int timeoutMs);
    int escapeWaitLeft() const;
    void readInput();
    void askCursorPosition();
    [[noreturn]] void terminalGone();

    int inFd_;
    int outFd_;
    TerminalOptions options_;
    bool utf8_;
    bool started_ = false;
    bool endOfInput_ = false;
    TermiosGuard termios_;
    Renderer renderer_;
    KeyDecoder decoder_;
    Clock::time_point lastInput_{};
    int columns_ = kScreenColumns;
    int rows_ = kScreenRows;
    int messageColumns_ = 0;  // size the enlarge message was shown for; 0 none
    int messageRows_ = 0;
    int startColumn_ = 1;
    int startRow_ = 1;
    ScreenCells lastCells_{};
    int lastColumn_ = 1;
    int lastRow_ = 1;
    std::array<int, 2> wakePipe_{-1, -1};
    std::vector<std::string> problems_;
};
