#pragma once
// A console platform that takes a whole screen for the program's run: a
// terminal (platform/posix/terminal_platform.h) or a Windows console
// (platform/windows/console_platform.h). Started before the first screen
// and stopped after the last, it gives back the screen, modes, colours and
// cursor the program found.
//
// What every such screen does alike is here, once: the size the program
// needs (console/screen_size.h), and on a smaller screen the enlarge message
// in place of the cells, drawn anew whenever the size changes; the keys
// typed while the message shows, dropped, ESC there ending the run; the
// problem lines, kept until the screen has been given back. A system's
// platform says only how it takes and gives back its screen, how it learns
// its size, how it waits for keys and how it draws.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_platform.h"
#include "console/screen_size.h"

namespace orbitrant {

// What ESC does while the screen is too small and the enlarge message shows.
enum class EscapeWhileTooSmall {
    dropped,    // nothing: it is dropped like any other key
    endsTheRun, // readKey() or wait() throws EscapeAtEnlargeMessage
};

struct ScreenOptions {
    EscapeWhileTooSmall escapeWhileTooSmall = EscapeWhileTooSmall::dropped;
};

// Thrown out of readKey() and wait() when ESC is pressed at the enlarge
// message of a screen whose ESC there ends the run. Whoever started the
// screen catches it, gives the screen back and ends the program as ESC at
// the menu ends it. No lock is held while a key or a pause is awaited, and
// every record written is whole, so the run may end at any of them; the
// objects between are taken apart on the way (a box's saved rectangles
// put back, a store's files closed).
struct EscapeAtEnlargeMessage {};

class ScreenPlatform : public ConsolePlatform {
public:
    // A platform's destructor calls stop(): the screen is given back through
    // the platform's own functions.
    ~ScreenPlatform() override = default;

    // Takes the screen. False, with nothing changed, when there is none to
    // take (the output is not a terminal or console, or it refused), or it
    // is taken already.
    bool start();
    // Gives the screen back, then writes the problem lines on the error
    // output as log lines, unstamped. Idempotent.
    void stop();
    bool started() const { return started_; }

    // Where the cursor stood at start (1,1 when it is not known), within
    // 80x25, and the attribute the model starts with.
    virtual int startColumn() const = 0;
    virtual int startRow() const = 0;
    virtual std::uint8_t startAttribute() const = 0;

    // The cells, or the enlarge message while the screen is too small.
    void present(const ScreenCells& cells, int column, int row) final;
    // The next key typed while the screen is large enough; ESC when the
    // screen is not started. May throw EscapeAtEnlargeMessage (see
    // ScreenOptions).
    Key readKey() final;
    // Keys typed meanwhile stay pending, unless the screen is too small.
    // May throw EscapeAtEnlargeMessage, as readKey() does.
    void wait(int milliseconds) final;
    // The keys typed so far are read in (and kept); from then on every key
    // typed is dropped, but ESC at the enlarge message still ends the run
    // at the next read or pause if the screen is still too small then.
    void startDroppingKeys() final;
    // The keys typed meanwhile are read in and dropped, with any whose bytes
    // were still coming in (a lone ESC is told from a longer sequence only
    // after a moment); the keys typed after that are read again.
    void stopDroppingKeys() final;
    void problem(Severity severity, std::string_view line) final;

protected:
    // `kind` is what the enlarge message calls the screen.
    explicit ScreenPlatform(const ScreenOptions& options, ScreenKind kind = ScreenKind::terminal);
    ScreenPlatform(const ScreenPlatform&) = delete;
    ScreenPlatform& operator=(const ScreenPlatform&) = delete;

    // A key the system read, in the order typed.
    void keyTyped(Key key);

    // What each system does its own way:
    // Takes the screen (start() has made started() true meanwhile, so that
    // a screen lost during it is given back); false, with everything given
    // back, when it cannot.
    virtual bool takeScreen() = 0;
    // Gives the screen back. Called once after each takeScreen() that
    // succeeded.
    virtual void giveScreenBack() = 0;
    // The screen's size, as just taken.
    virtual ScreenSize screenSize() = 0;
    // When what the screen shows must be drawn anew, all of it (the size or
    // the window's place changed, or the screen came back after a
    // suspension): the size now. Nothing otherwise.
    virtual std::optional<ScreenSize> takeResize() = 0;
    // Waits up to `milliseconds` (-1: until there is something) for keys,
    // handing each to keyTyped(), or for a change that takeResize() would
    // report. May return sooner.
    virtual void awaitInput(int milliseconds) = 0;
    // Shows the first `rows` rows of `cells`, the cursor at (column, row),
    // 1-based.
    virtual void drawCells(const ScreenCells& cells, int column, int row, int rows) = 0;
    // Shows `lines` alone on the cleared screen; the next drawCells() draws
    // every cell.
    virtual void drawMessage(const std::vector<std::string>& lines) = 0;
    // Writes one problem line on the error output.
    virtual void writeProblemLine(Severity severity, std::string_view line) = 0;

private:
    bool fits() const { return fitsTheProgram(size_); }
    void show();
    void redrawIfResized();
    void dropKeysWhileTooSmall();
    // Hands on every key typed so far, waiting for none.
    void takeTypedKeys();
    // ESC typed at the enlarge message while keys were dropped ends the run
    // now if the message still shows.
    void endAfterEscapeWhileDropping();
    std::optional<Key> takePendingKey();

    EscapeWhileTooSmall escapeWhileTooSmall_;
    ScreenKind kind_;
    bool started_ = false;
    ScreenSize size_{};
    std::deque<Key> pending_;
    std::size_t keysTyped_ = 0;  // every key handed on, kept or dropped
    bool droppingKeys_ = false;
    bool escapeWhileDropping_ = false;

    // What was last presented, and whether the enlarge message shows.
    ScreenCells lastCells_{};
    int lastColumn_ = 1;
    int lastRow_ = 1;
    bool presented_ = false;
    bool messageShown_ = false;

    struct Problem {
        Severity severity;
        std::string line;
    };
    std::vector<Problem> problems_;
};

}  // namespace orbitrant
