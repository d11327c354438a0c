/*
 * Gives the terminal back when a signal ends or suspends the process, and reports when a redraw is
 * due. claim() publishes the terminal mode and the wake pipe in file-level variables, since a
 * handler receives nothing but the signal number; installHandlers() does nothing before it.
 * Handlers that ask for a redraw set gRefresh and write a byte to the pipe, which wakes a poll on
 * wakeFd(); takeRefresh() then consumes both. release() undoes all of it.
 */
#include "platform/posix/signal_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "platform/posix/terminal_mode.h"

namespace orbitrant {

namespace {

// Shared with the handlers. gMode and gWakeFd are set before the handlers are
// installed and cleared with every signal blocked.
TerminalMode* gMode = nullptr;
int gWakeFd = -1;
volatile sig_atomic_t gRefresh = 0;  // size changed or resumed: redraw fully
bool gClaimed = false;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kAllSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                               SIGBUS,  SIGFPE,  SIGILL, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kSignalCount = sizeof(kAllSignals) / sizeof(kAllSignals[0]);
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount] = {};
struct sigaction gSuspendAction;

int signalIndex(int sig) {
    for (int i = 0; i < kSignalCount; ++i) {
        if (kAllSignals[i] == sig) {
            return i;
        }
    }
    return -1;
}

void setDefaultAction(int sig) {
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(sig, &defaultAction, nullptr);
}

void leaveTerminal() {
    if (gMode != nullptr) {
        gMode->leave();
    }
}

void wakeUp() {
    if (gWakeFd >= 0) {
        char byte = 1;
        // The pipe is non-blocking, so a full one drops the byte; it is readable already, and the
        // wake-up is not lost.
        [[maybe_unused]] ssize_t n = ::write(gWakeFd, &byte, 1);
    }
}

// The signal is blocked while its own handler runs, so the raised one stays pending and reaches
// the restored action only after this function returns.
void onEndingSignal(int sig) {
    int savedErrno = errno;
    leaveTerminal();
    // Let the signal do what it would have done without us: the default
    // action (or a handler that was there before, such as a sanitizer's).
    int index = signalIndex(sig);
    if (index >= 0) {
        ::sigaction(sig, &gPrevious[index], nullptr);
    }
    ::raise(sig);
    errno = savedErrno;
}

void onSuspend(int sig) {
    int savedErrno = errno;
    // Read before the terminal is left, so that resumption takes it back only if it was held at
    // the suspension.
    bool wasActive = gMode != nullptr && gMode->active();
    leaveTerminal();
    setDefaultAction(sig);
    // Without unblocking, the raised signal would stay pending until the handler returned, and the
    // terminal would be resumed before the stop instead of after it.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);  // stops here until SIGCONT
    ::sigaction(sig, &gSuspendAction, nullptr);
    if (wasActive) {
        gMode->resume();
    }
    gRefresh = 1;
    wakeUp();
    errno = savedErrno;
}

void onRefreshSignal(int) {
    int savedErrno = errno;
    gRefresh = 1;
    wakeUp();
    errno = savedErrno;
}

void closePipe(std::array<int, 2>& pipe) {
    for (int& fd : pipe) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
    }
}

}  // namespace

bool SignalGuard::claim(TerminalMode& mode) {
    if (claimed_ || gClaimed) {
        return false;
    }
    if (::pipe(wakePipe_.data()) != 0) {
        wakePipe_ = {-1, -1};
        return false;
    }
    // Non-blocking at both ends: a handler must not wait on a full pipe, and the drain in
    // takeRefresh() ends when the pipe is empty.
    for (int fd : wakePipe_) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    gClaimed = true;
    claimed_ = true;
    gMode = &mode;
    gWakeFd = wakePipe_[1];
    gRefresh = 0;
    return true;
}

void SignalGuard::installHandlers() {
    if (!claimed_) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        int sig = kAllSignals[i];
        gInstalled[i] = false;
        if (::sigaction(sig, nullptr, &gPrevious[i]) != 0) {
            continue;
        }
        bool ending = std::find(std::begin(kEndingSignals), std::end(kEndingSignals), sig) != std::end(kEndingSignals);
        // sa_handler is meaningful only without SA_SIGINFO, so the flag is tested first. SIGCONT
        // and SIGWINCH get their handler even when they were ignored.
        bool ignored = !(gPrevious[i].sa_flags & SA_SIGINFO) && gPrevious[i].sa_handler == SIG_IGN;
        if (ignored && (ending || sig == SIGTSTP)) {
            continue;  // ignored on purpose: leave it so
        }
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (ending) {
            action.sa_handler = onEndingSignal;
        } else if (sig == SIGTSTP) {
            action.sa_handler = onSuspend;
            gSuspendAction = action;
        } else {
            action.sa_handler = onRefreshSignal;
        }
        gInstalled[i] = ::sigaction(sig, &action, nullptr) == 0;
    }
}

void SignalGuard::release() {
    if (!claimed_) {
        return;
    }
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    leaveTerminal();
    for (int i = 0; i < kSignalCount; ++i) {
        // Signals skipped or refused at installation were left untouched, so there is nothing to
        // put back.
        if (gInstalled[i]) {
            ::sigaction(kAllSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    }
    gMode = nullptr;
    gWakeFd = -1;
    gClaimed = false;
    claimed_ = false;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Closed only after gWakeFd is -1, so that no handler writes to a descriptor number that may
    // since have been reused.
    closePipe(wakePipe_);
}

bool SignalGuard::takeRefresh() {
    if (!claimed_ || gRefresh == 0) {
        return false;
    }
    // Cleared before the drain: a signal that lands during it sets the flag again, and the next
    // call still reports the redraw.
    gRefresh = 0;
    char buffer[64];
    while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
    }
    return true;
}

void endBySignal(int signal) {
    setDefaultAction(signal);
    ::raise(signal);
    // Reached when raise() returns, as with a blocked signal; SIGTERM (15) then gives status 143.
    std::_Exit(128 + signal);
}

}  // namespace orbitrant
