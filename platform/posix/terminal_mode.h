#pragma once
// The modes a full-screen program puts a terminal in, and gives back: raw
// input through termios, and the cleared alternate screen.
//
// leave() and resume() are async-signal-safe (tcsetattr() and writes of
// constant sequences), so that the signal handlers can give the terminal
// back and take it again after a suspension.

#include <signal.h>
#include <termios.h>

namespace orbitrant {

class TerminalMode {
public:
    TerminalMode(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}
    ~TerminalMode() { leave(); }
    TerminalMode(const TerminalMode&) = delete;
    TerminalMode& operator=(const TerminalMode&) = delete;

    // Saves the modes and sets raw input: keys arrive one by one, unechoed
    // and untranslated; Ctrl-C, Ctrl-\ and Ctrl-Z still raise their signals.
    // From here on leave() gives the terminal back. False, with nothing
    // changed, on failure.
    bool enterRaw();
    // Switches to the alternate screen, cleared, the cursor shown. False when
    // the write failed (errno tells why).
    bool enterScreen();
    // Gives the terminal back if it is ours: when the alternate screen was
    // entered, colours reset and the screen blanked, cursor shown, keypad off,
    // alternate screen left; then the saved modes (typed-ahead input
    // dropped). Idempotent.
    void leave();
    // After a suspension that left the terminal: raw input and the alternate
    // screen again.
    void resume();
    bool active() const { return active_ != 0; }

private:
    int inFd_;
    int outFd_;
    volatile sig_atomic_t active_ = 0;
    volatile sig_atomic_t onScreen_ = 0;  // the alternate screen was entered
    termios saved_{};
    termios raw_{};
};

}  // namespace orbitrant
