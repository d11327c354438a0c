#include "platform/posix/terminal_mode.h"

#include "console/escape_sequences.h"
#include "platform/posix/write_all.h"

namespace orbitrant {

bool TerminalMode::enterRaw() {
    if (active()) {
        return true;
    }
    if (::tcgetattr(inFd_, &saved_) != 0) {
        return false;
    }
    raw_ = saved_;
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw_.c_lflag |= ISIG;
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    if (::tcsetattr(inFd_, TCSANOW, &raw_) != 0) {
        return false;
    }
    active_ = 1;
    return true;
}

bool TerminalMode::enterScreen() {
    // Marked first: a signal during the write leaves the screen it may have
    // entered.
    onScreen_ = 1;
    return writeAll(outFd_, escapes::enterScreen);
}

void TerminalMode::leave() {
    if (!active()) {
        return;
    }
    // Before the alternate screen was entered the shell's own screen is
    // still showing: nothing is written onto it.
    if (onScreen_ != 0) {
        writeAll(outFd_, escapes::leaveScreen);
        onScreen_ = 0;
    }
    ::tcsetattr(inFd_, TCSAFLUSH, &saved_);
    active_ = 0;
}

void TerminalMode::resume() {
    ::tcsetattr(inFd_, TCSANOW, &raw_);
    active_ = 1;
    enterScreen();
}

}  // namespace orbitrant
