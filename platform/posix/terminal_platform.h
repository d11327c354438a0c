#pragma once
// The console platform of a real terminal: raw keyboard input decoded into
// keys, the 80x25 model drawn on the alternate screen by the screen
// renderer, the terminal bell for tones, and the terminal given back on every
// way out (stop(), the destructor, and the signals the signal guard keeps).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cells.h"
#include "console/console_platform.h"
#include "console/screen_platform.h"
#include "console/key_decoder.h"
#include "console/screen_renderer.h"
#include "platform/posix/signal_guard.h"
#include "platform/posix/terminal_mode.h"

namespace orbitrant {

struct TerminalOptions {
    std::optional<bool> utf8;        // from the locale when not given
    bool assumeFullSize = false;     // take 80x25 instead of asking TIOCGWINSZ
    bool handleSignals = true;       // restore on signals (tests may turn it off)
    int escapeDelayMs = 25;          // how long a lone ESC waits for more bytes
    int cursorReplyMs = 200;         // how long start() waits for the cursor report
    // Called when ESC is pressed while the terminal is too small and the
    // enlarge message shows: the program ends there, as ESC at the menu ends
    // it. When it returns (or is not set), the key is dropped like any other.
    std::function<void()> onEscapeWhileTooSmall;
};

// The smallest terminal that shows the whole program: no screen of it uses
// the model's row 25, so 24 rows are enough.
inline constexpr int kMinimumColumns = kScreenColumns;
inline constexpr int kMinimumRows = kScreenRows - 1;

class TerminalPlatform : public ScreenPlatform {
public:
    explicit TerminalPlatform(int inFd = 0, int outFd = 1);
    TerminalPlatform(int inFd, int outFd, const TerminalOptions& options);
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    // Takes the terminal: raw input, signal handlers, the cursor position
    // asked for, the alternate screen. False, with nothing changed, when the
    // descriptors are not terminals (or another TerminalPlatform is started).
    bool start() override;
    // Gives the terminal back, then writes the problem lines on the error
    // output as log lines, unstamped. Idempotent.
    void stop() override;
    bool started() const { return started_; }

    // Where the terminal's cursor stood at start (1,1 when it did not say),
    // within 80x25, and the attribute the model starts with.
    int startColumn() const override { return startColumn_; }
    int startRow() const override { return startRow_; }
    std::uint8_t startAttribute() const override { return 0x07; }

    void present(const ScreenCells& cells, int column, int row) override;
    Key readKey() override;
    void bell() override;
    void toneOn(int hertz) override;
    void toneOff() override {}
    void wait(int milliseconds) override;
    void problem(Severity severity, std::string_view line) override;

private:
    using Clock = std::chrono::steady_clock;

    // Every write to the terminal: false when it failed; a terminal that has
    // gone away (EIO) ends the program as a hangup would.
    bool send(std::string_view bytes);
    bool checkWritten(bool written);
    void updateSize();
    bool sizeFits() const { return columns_ >= kMinimumColumns && rows_ >= kMinimumRows; }
    // Keys typed while the enlarge message shows are dropped, so that none
    // of them acts on a screen the operator could not see; ESC ends the
    // program.
    void dropKeysWhileTooSmall();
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
    TerminalMode mode_;
    SignalGuard signals_;
    ScreenRenderer renderer_;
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
    struct Problem {
        Severity severity;
        std::string line;
    };
    std::vector<Problem> problems_;
};

}  // namespace orbitrant
