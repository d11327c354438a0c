#pragma once
// The signals that must not leave a terminal in raw mode on the alternate
// screen. The ending signals (INT, TERM, HUP, QUIT) and the crash signals
// (SEGV, ABRT, BUS, FPE, ILL) give the terminal back, then do what they would
// have done; TSTP gives it back for the suspension and takes it again on
// resumption; CONT and WINCH ask for a full redraw. The handlers do no more
// than async-signal-safe calls: the terminal mode's leave() and resume(),
// sigaction(), pthread_sigmask(), raise(), and a write() to a wake pipe.
//
// One guard at a time holds the process's signals.

#include <array>

namespace orbitrant {

class TerminalMode;

class SignalGuard {
public:
    SignalGuard() = default;
    ~SignalGuard() { release(); }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // Makes `mode` the terminal the handlers give back, and opens the wake
    // pipe. False, with nothing changed, when another guard holds the process
    // or no pipe can be made.
    bool claim(TerminalMode& mode);
    // Installs the handlers; a signal that is ignored on purpose (nohup, a
    // shell without job control) stays ignored.
    void installHandlers();
    // With every signal blocked, so that no handler runs half way through:
    // the terminal given back (mode.leave()), the handlers from before put
    // back, the pipe closed. Idempotent.
    void release();
    bool claimed() const { return claimed_; }

    // Readable when a redraw is due: poll it along with the input.
    int wakeFd() const { return wakePipe_[0]; }
    // True once after a size change or a resumption; empties the pipe.
    bool takeRefresh();

private:
    bool claimed_ = false;
    std::array<int, 2> wakePipe_{-1, -1};
};

// Ends the process as `signal` would by its default action; with status
// 128 + signal where the signal is blocked.
[[noreturn]] void endBySignal(int signal);

}  // namespace orbitrant
