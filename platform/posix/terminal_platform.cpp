/*
 * Drives the terminal through one loop shared by readKey() and wait(): waitForInput() polls the
 * input and the signal guard's wake descriptor, the bytes go through the decoder, and readKey()
 * hands out keys only while the size fits. present() keeps a copy of the cells, from which a
 * signalled refresh redraws without the caller. Once started, a read or write that finds the
 * terminal gone ends the program through terminalGone(). Problem lines are kept until stop() has
 * given the terminal back.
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

// utf8_ must stay declared before renderer_ and decoder_ in the class, since both are built from
// it.
TerminalPlatform::TerminalPlatform(int inFd, int outFd, const TerminalOptions& options)
    : inFd_(inFd),
      outFd_(outFd),
      options_(options),
      utf8_(options.utf8.has_value() ? *options.utf8 : localeUsesUtf8()),
      mode_(inFd, outFd),
      renderer_(utf8_),
      decoder_(utf8_) {
    updateSize();
}

TerminalPlatform::~TerminalPlatform() {
    stop();
}

bool TerminalPlatform::start() {
    if (started_ || !::isatty(inFd_) || !::isatty(outFd_)) {
        return false;
    }
    // Claimed before raw mode, so that a refused claim leaves the terminal as it was.
    if (!signals_.claim(mode_)) {
        return false;
    }
    if (!mode_.enterRaw()) {
        signals_.release();
        return false;
    }
    // Set before the first write, since checkWritten() acts on EIO only once started.
    started_ = true;
    if (options_.handleSignals) {
        signals_.installHandlers();
    }
    askCursorPosition();  // before the alternate screen: the shell's cursor
    checkWritten(mode_.enterScreen());
    updateSize();
    renderer_.invalidate();
    return true;
}

void TerminalPlatform::stop() {
    if (started_) {
        started_ = false;
        signals_.release();  // gives the terminal back
    }
    // Runs without a successful start() too, so that problems noted without a terminal still come
    // out.
    for (const Problem& problem : problems_) {
        writeLogLine(STDERR_FILENO, problem.severity, problem.line);
    }
    problems_.clear();
}

void TerminalPlatform::problem(Severity severity, std::string_view line) {
    problems_.push_back(Problem{severity, std::string(line)});
}

bool TerminalPlatform::send(std::string_view bytes) {
    return checkWritten(writeAll(outFd_, bytes));
}

bool TerminalPlatform::checkWritten(bool written) {
    // errno must still be the failed write's, so nothing that changes it may run between that
    // write and this test.
    if (!written && started_ && errno == EIO) {
        terminalGone();
    }
    return written;
}

void TerminalPlatform::updateSize() {
    columns_ = kScreenColumns;
    rows_ = kScreenRows;
    if (options_.assumeFullSize) {
        return;
    }
    winsize size{};
    if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    }
    // A descriptor that cannot tell its size is taken to be large enough.
}

bool TerminalPlatform::takeRefresh() {
    if (!started_ || !signals_.takeRefresh()) {
        return false;
    }
    updateSize();
    renderer_.invalidate();
    // Forgetting the message's size makes present() write it again even when the terminal's size
    // is unchanged.
    messageColumns_ = 0;
    messageRows_ = 0;
    return true;
}

void TerminalPlatform::handleSignalledRefresh() {
    if (takeRefresh()) {
        present(lastCells_, lastColumn_, lastRow_);
    }
}

void TerminalPlatform::present(const ScreenCells& cells, int column, int row) {
    if (&cells != &lastCells_) {
        lastCells_ = cells;
    }
    lastColumn_ = column;
    lastRow_ = row;
    // Comes before sizeFits(), so that this frame is judged by the current size; the result is not
    // needed, as drawing follows anyway.
    takeRefresh();
    std::string out;
    if (sizeFits()) {
        if (messageColumns_ != 0) {
            renderer_.invalidate();
            messageColumns_ = 0;
            messageRows_ = 0;
        }
        renderer_.render(cells, column, row, out, std::min(rows_, kScreenRows));
    } else if (messageColumns_ != columns_ || messageRows_ != rows_) {
        // Two lines, each cut to the terminal's width.
        std::string first = "Please enlarge the terminal to " + std::to_string(kMinimumColumns) + "x" +
                            std::to_string(kMinimumRows) + " (now " + std::to_string(columns_) + "x" +
                            std::to_string(rows_) + ").";
        std::string second = "ESC ends the program.";
        const auto width = static_cast<std::size_t>(columns_);
        if (first.size() > width) first.resize(width);
        if (second.size() > width) second.resize(width);
        renderer_.renderMessage(rows_ > 1 ? first + "\r\n" + second : first, out);
        messageColumns_ = columns_;
        messageRows_ = rows_;
    }
    if (!out.empty()) {
        send(out);
    }
}

int TerminalPlatform::escapeWaitLeft() const {
    // Never below 0: poll() would take a negative timeout as no limit.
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
    if (started_) {
        terminalGone();
    }
    // Reached only when not started, as terminalGone() does not return; readKey() then gives ESC.
    endOfInput_ = true;
}

void TerminalPlatform::waitForInput(int timeoutMs) {
    // An unfinished sequence shortens the wait: with a delay of 25 ms and 10 ms gone, a timeout of
    // -1 becomes 15, while one of 5 stays 5.
    if (decoder_.pending()) {
        int left = escapeWaitLeft();
        timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
    }
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    // A hang-up or error is read as well, so that read() reports it; left unread, it would make
    // poll() return at once on each round.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        readInput();
    }
    // Checked after the read, so that bytes which complete a sequence at the last moment win over
    // the timeout.
    if (decoder_.pending() && escapeWaitLeft() == 0) {
        decoder_.timeout();
    }
    dropKeysWhileTooSmall();
}

void TerminalPlatform::dropKeysWhileTooSmall() {
    handleSignalledRefresh();  // the size as it is now
    while (started_ && !sizeFits() && decoder_.hasKey()) {
        if (decoder_.takeKey() == keys::escape && options_.onEscapeWhileTooSmall) {
            options_.onEscapeWhileTooSmall();
        }
    }
}

Key TerminalPlatform::readKey() {
    for (;;) {
        handleSignalledRefresh();
        if (decoder_.hasKey() && sizeFits()) {
            return *decoder_.takeKey();
        }
        // Comes after the key test, so that keys already decoded go out before the end of input
        // reads as ESC.
        if (endOfInput_) {
            return keys::escape;
        }
        waitForInput(-1);
    }
}

void TerminalPlatform::wait(int milliseconds) {
    // Fixed once, so that keys and signals that wake poll() early do not lengthen the wait; a
    // negative time counts as 0.
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    for (;;) {
        handleSignalledRefresh();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        if (endOfInput_) {
            ::usleep(static_cast<useconds_t>(left * 1000));
            return;
        }
        waitForInput(static_cast<int>(left));
    }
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
        // The report may come split over several reads or among typed keys, so all that was
        // received is searched each time.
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
        // A timeout or an interrupted poll() goes back to the deadline test, which ends the loop
        // once the time is used up.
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
    // What is left was typed ahead and becomes keys; the fresh lastInput_ gives a lone ESC among
    // it the full delay.
    if (!received.empty()) {
        decoder_.feed(received);
        lastInput_ = Clock::now();
    }
}

void TerminalPlatform::terminalGone() {
    stop();
    endBySignal(SIGHUP);  // end as a hangup would have ended the program
}

}  // namespace orbitrant
