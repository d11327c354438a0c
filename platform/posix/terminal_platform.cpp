/*
 * Runs a full-screen console on a terminal: input bytes go from readInput() into the decoder and
 * leave it as keys in handOnKeys(), while screen cells become escape sequences in the renderer and
 * go out through send(). takeScreen() claims the signals before it touches the terminal, so that a
 * refusal leaves nothing to undo, and giveScreenBack() undoes its work through the signal guard.
 * awaitInput() waits for keys, a redraw signal or the end of a lone ESC. A started terminal found
 * gone ends the program through terminalGone().
 */
#include "platform/posix/terminal_platform.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/escape_sequences.h"
#include "console/log_line.h"
#include "platform/posix/locale_charset.h"
#include "platform/posix/log_output.h"
#include "platform/posix/write_all.h"

namespace orbitrant {

TerminalPlatform::TerminalPlatform(int inFd, int outFd) : TerminalPlatform(inFd, outFd, TerminalOptions{}) {}

// utf8_ is declared before renderer_ and decoder_, which are built from it, and mode_ before
// signals_, so that the handlers are released before the mode they use is destroyed.
TerminalPlatform::TerminalPlatform(int inFd, int outFd, const TerminalOptions& options)
    : ScreenPlatform(options),
      inFd_(inFd),
      outFd_(outFd),
      options_(options),
      utf8_(options.utf8.has_value() ? *options.utf8 : localeUsesUtf8()),
      mode_(inFd, outFd),
      renderer_(utf8_),
      decoder_(utf8_) {}

// stop() must run here: in the base destructor the overrides and members of this class are already
// gone.
TerminalPlatform::~TerminalPlatform() {
    stop();
}

bool TerminalPlatform::takeScreen() {
    if (!::isatty(inFd_) || !::isatty(outFd_)) {
        return false;
    }
    if (!signals_.claim(mode_)) {
        return false;
    }
    if (!mode_.enterRaw()) {
        signals_.release();
        return false;
    }
    if (options_.handleSignals) {
        signals_.installHandlers();
    }
    // Needs raw mode: a canonical terminal would hold the reply until a newline.
    askCursorPosition();  // before the alternate screen: the shell's cursor
    checkWritten(mode_.enterScreen());
    renderer_.invalidate();
    return true;
}

void TerminalPlatform::giveScreenBack() {
    signals_.release();  // gives the terminal back
}

void TerminalPlatform::writeProblemLine(Severity severity, std::string_view line) {
    // Said as the screen is given back: nothing is left to tell of a failure.
    // An error output that is no terminal is a log, whose lines are stamped.
    (void)writeLogLine(STDERR_FILENO, severity, line,
                       ::isatty(STDERR_FILENO) != 0 ? LineStamp::none : LineStamp::localTime);
}

bool TerminalPlatform::send(std::string_view bytes) {
    return checkWritten(writeAll(outFd_, bytes));
}

// Judges errno as the failed write left it, so callers pass the write's result straight in.
bool TerminalPlatform::checkWritten(bool written) {
    if (!written && started() && errno == EIO) {
        terminalGone();
    }
    return written;
}

ScreenSize TerminalPlatform::readSize() const {
    if (options_.assumeFullSize) {
        return ScreenSize{};
    }
    winsize size{};
    // A call that succeeds with a size of 0 by 0 counts as unknown too.
    if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        return ScreenSize{size.ws_col, size.ws_row};
    }
    return ScreenSize{};  // a descriptor that cannot tell its size is taken to be large enough
}

std::optional<ScreenSize> TerminalPlatform::takeResize() {
    if (!started() || !signals_.takeRefresh()) {
        return std::nullopt;
    }
    // The terminal may have moved or cleared what was drawn, so nothing counts as still on the
    // screen.
    renderer_.invalidate();
    return readSize();
}

void TerminalPlatform::drawCells(const ScreenCells& cells, int column, int row, int rows) {
    std::string out;
    renderer_.render(cells, column, row, out, rows);
    if (!out.empty()) {
        send(out);
    }
}

void TerminalPlatform::drawMessage(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += text.empty() ? line : "\r\n" + line;
    }
    std::string out;
    renderer_.renderMessage(text, out);
    send(out);
}

int TerminalPlatform::escapeWaitLeft() const {
    // Truncated to whole milliseconds, so the wait does not end early: 24.9 ms counts as 24 and
    // leaves 1 of the default 25.
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_).count();
    return static_cast<int>(std::max<long long>(0, options_.escapeDelayMs - waited));
}

void TerminalPlatform::readInput() {
    char buffer[256];
    ssize_t n = ::read(inFd_, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        lastInput_ = Clock::now();
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
    }
    // End of input or EIO: the terminal has gone away.
    if (started()) {
        terminalGone();
    }
}

void TerminalPlatform::handOnKeys() {
    while (const std::optional<Key> key = decoder_.takeKey()) {
        keyTyped(*key);
    }
}

void TerminalPlatform::awaitInput(int milliseconds) {
    if (decoder_.pending()) {
        int left = escapeWaitLeft();
        // A negative limit means no limit to poll(), and min() would keep it: -1 with 15 ms left
        // must become 15.
        milliseconds = milliseconds < 0 ? left : std::min(milliseconds, left);
    }
    // The wake pipe only ends the wait here; takeResize() empties it.
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, milliseconds);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        readInput();
    }
    // Asked again after the read: new bytes renew lastInput_, so the wait for the rest of a
    // sequence starts over.
    if (decoder_.pending() && escapeWaitLeft() == 0) {
        decoder_.timeout();
    }
    handOnKeys();
}

void TerminalPlatform::bell() {
    send(escapes::bell);
}

void TerminalPlatform::toneOn(int) {
    send(escapes::bell);  // the terminal bell is the only speaker there is
}

void TerminalPlatform::askCursorPosition() {
    startColumn_ = 1;
    startRow_ = 1;
    if (!send(escapes::askCursorPosition)) {
        return;
    }
    std::string received;
    auto deadline = Clock::now() + std::chrono::milliseconds(options_.cursorReplyMs);
    for (;;) {
        // Searched before the deadline is checked, so a reply completed by the last read still
        // counts.
        if (auto report = escapes::findCursorReport(received)) {
            startRow_ = std::clamp(report->row, 1, kScreenRows);
            startColumn_ = std::clamp(report->column, 1, kScreenColumns);
            received.erase(report->begin, report->end - report->begin);  // keys typed meanwhile stay
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd in{inFd_, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[256];
        ssize_t n = ::read(inFd_, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            break;
        }
    }
    // What is left is typed input: "a", the report, then "b" leaves "ab" for the decoder.
    if (!received.empty()) {
        decoder_.feed(received);
        lastInput_ = Clock::now();
        handOnKeys();
    }
}

void TerminalPlatform::terminalGone() {
    // Comes first, since endBySignal() does not return and no destructor follows.
    stop();
    endBySignal(SIGHUP);  // end as a hangup would have ended the program
}

}  // namespace orbitrant
