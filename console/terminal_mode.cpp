/*
 * Switches a terminal into raw mode and the program's screen and back again. enterRaw stores the
 * settings it found and derives the raw ones from them; leave returns to the stored ones, and
 * resume applies the raw ones without reading again, so it needs an earlier enterRaw that
 * succeeded.
 */
#include "console/terminal_mode.h"

#include "console/escape_sequences.h"
#include "console/write_all.h"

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
    // A read returns as soon as one byte is there, with no timer.
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    if (::tcsetattr(inFd_, TCSANOW, &raw_) != 0) {
        return false;
    }
    active_ = 1;
    return true;
}

bool TerminalMode::enterScreen() {
    return writeAll(outFd_, escapes::enterScreen);
}

void TerminalMode::leave() {
    if (!active()) {
        return;
    }
    writeAll(outFd_, escapes::leaveScreen);
    ::tcsetattr(inFd_, TCSAFLUSH, &saved_);
    active_ = 0;
}

void TerminalMode::resume() {
    ::tcsetattr(inFd_, TCSANOW, &raw_);
    writeAll(outFd_, escapes::enterScreen);
    active_ = 1;
}

}  // namespace orbitrant
