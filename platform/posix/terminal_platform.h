#pragma once
// The console platform of a real terminal: raw keyboard input decoded into
// keys, the 80x25 model drawn on the alternate screen by the screen
// renderer, the terminal bell for tones, and the terminal given back on every
// way out (stop(), the destructor, and the signals the signal guard keeps).
// Its size is read when the terminal says it changed (SIGWINCH).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cells.h"
#include "console/key_decoder.h"
#include "console/screen_platform.h"
#include "console/screen_renderer.h"
#include "platform/posix/signal_guard.h"
#include "platform/posix/terminal_mode.h"

namespace orbitrant {

struct TerminalOptions : ScreenOptions {
    std::optional<bool> utf8;        // from the locale when not given
    bool assumeFullSize = false;     // take 80x25 instead of asking TIOCGWINSZ
    bool handleSignals = true;       // restore on signals (tests may turn it off)
    int escapeDelayMs = 25;          // how long a lone ESC waits for more bytes
    int cursorReplyMs = 200;         // how long start() waits for the cursor report
};

class TerminalPlatform final : public ScreenPlatform {
public:
    explicit TerminalPlatform(int inFd = 0, int outFd = 1);
    TerminalPlatform(int inFd, int outFd, const TerminalOptions& options);
    ~TerminalPlatform() override;

    // start() takes the terminal: raw input, signal handlers, the cursor
    // position asked for, the alternate screen. It refuses, with nothing
    // changed, when the descriptors are not terminals (or another
    // TerminalPlatform is started).

    // Where the terminal's cursor stood at start (1,1 when it did not say),
    // within 80x25; the model starts in light grey on black.
    int startColumn() const override { return startColumn_; }
    int startRow() const override { return startRow_; }
    std::uint8_t startAttribute() const override { return 0x07; }

    void bell() override;
    void toneOn(int hertz) override;
    void toneOff() override {}

private:
    using Clock = std::chrono::steady_clock;

    bool takeScreen() override;
    void giveScreenBack() override;
    ScreenSize screenSize() override { return readSize(); }
    // After SIGWINCH or SIGCONT: the size read again, everything to be redrawn.
    std::optional<ScreenSize> takeResize() override;
    // Waits for input or a signal, reads what came into the decoder, gives a
    // lone ESC its due, and hands on the keys decoded.
    void awaitInput(int milliseconds) override;
    void drawCells(const ScreenCells& cells, int column, int row, int rows) override;
    void drawMessage(const std::vector<std::string>& lines) override;
    void writeProblemLine(Severity severity, std::string_view line) override;

    // Every write to the terminal: false when it failed; a terminal that has
    // gone away (EIO) ends the program as a hangup would.
    bool send(std::string_view bytes);
    bool checkWritten(bool written);
    ScreenSize readSize() const;
    int escapeWaitLeft() const;
    void readInput();
    void handOnKeys();
    void askCursorPosition();
    [[noreturn]] void terminalGone();

    int inFd_;
    int outFd_;
    TerminalOptions options_;
    bool utf8_;
    TerminalMode mode_;
    SignalGuard signals_;
    ScreenRenderer renderer_;
    KeyDecoder decoder_;
    Clock::time_point lastInput_{};
    int startColumn_ = 1;
    int startRow_ = 1;
};

}  // namespace orbitrant
