/*
 * Runs the console model on a POSIX terminal: start takes raw mode and the alternate screen,
 * present sends the renderer's differences, and readKey and wait poll the input and feed its bytes
 * to the key decoder. Signal handlers share the descriptors and settings through gShared; they
 * give the terminal back themselves, but leave redrawing to the main code by setting a flag and
 * writing to a pipe that wakes the poll. The active flag lets either stop or a handler do the
 * restoring. As this state is global, one platform can be started at a time.
 */
#include "console/terminal_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "console/plain_platform.h"
#include "console/write_all.h"

namespace {

// Sequences sent to the terminal.
constexpr std::string_view kAskCursor = "\x1b[6n";
// Alternate screen (saving the cursor), default colours, cursor shown, cleared.
constexpr std::string_view kSetup = "\x1b[?1049h\x1b[0m\x1b[?25h\x1b[H\x1b[2J";
// Colours reset, the alternate screen blanked in them (so that a terminal that
// resizes the shell's screen through the alternate one, as tmux does after a
// size change, carries none of the program's coloured rows over), cursor
// shown, keypad mode off, alternate screen left.
constexpr std::string_view kRestore = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l";

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Drops '-' and '_' and lowers the letters before searching, so en_US.UTF-8, which becomes
// enus.utf8, matches just as C.utf8 does.
bool namesUtf8(const char* text) {
    if (text == nullptr) {
        return false;
    }
    std::string lower;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '-' && *p != '_') {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    return lower.find("utf8") != std::string::npos;
}

void appendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// Finds a cursor position report ESC [ row ; column R in `text`.
bool findCursorReport(std::string_view text, std::size_t& begin, std::size_t& end, int& row, int& column) {
    // Tries each ESC [ as a start, so keys typed before the reply are passed over: for x ESC [
    // 12;40 R without the spaces, begin is 1, end is 9 (one past the R), row is 12 and column is
    // 40.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '\x1b' || text[i + 1] != '[') {
            continue;
        }
        std::size_t j = i + 2;
        int numbers[2] = {0, 0};
        int index = 0;
        bool digits = false;
        for (; j < text.size(); ++j) {
            char c = text[j];
            if (c >= '0' && c <= '9') {
                // The cap is applied at each digit, so a long run of digits cannot overflow.
                numbers[index] = std::min(numbers[index] * 10 + (c - '0'), 9999);
                digits = true;
            } else if (c == ';' && index == 0 && digits) {
                index = 1;
                digits = false;
            } else {
                break;
            }
        }
        // The ';' cleared the digits flag, so here it vouches for the second number.
        if (j < text.size() && text[j] == 'R' && index == 1 && digits) {
            begin = i;
            end = j + 1;
            row = numbers[0];
            column = numbers[1];
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Signal handling. The handlers use only async-signal-safe calls: write() of
// precomputed bytes (and poll()), tcsetattr(), sigaction(), pthread_sigmask(),
// raise().

struct SignalShared {
    volatile sig_atomic_t active = 0;   // the terminal is ours to restore
    volatile sig_atomic_t refresh = 0;  // size changed or resumed: redraw fully
    int inFd = -1;
    int outFd = -1;
    // The write end of the wake pipe; at -1 wakeUp does nothing.
    int wakeFd = -1;
    termios saved{};
    termios raw{};
};

// start fills the descriptors and settings before it sets active and installs the handlers, so a
// handler does not meet half-filled values.
SignalShared gShared;
bool gClaimed = false;  // one started TerminalPlatform at a time

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kAllSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                               SIGBUS,  SIGFPE,  SIGILL, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kSignalCount = sizeof(kAllSignals) / sizeof(kAllSignals[0]);
// The dispositions found at installation, under the same index as in kAllSignals.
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

// Gives the terminal back if it is still ours. Safe in a signal handler.
void restoreTerminalNow() {
    if (gShared.active == 0) {
        return;
    }
    // The active flag is cleared only after both steps, so a signal that interrupts them runs the
    // whole restore again instead of relying on a half-finished one.
    writeAll(gShared.outFd, kRestore);
    ::tcsetattr(gShared.inFd, TCSAFLUSH, &gShared.saved);
    gShared.active = 0;
}

void wakeUp() {
    if (gShared.wakeFd >= 0) {
        char byte = 1;
        // The pipe does not block, so a byte that finds it full is dropped; those already in it
        // wake the poll just as well.
        [[maybe_unused]] ssize_t n = ::write(gShared.wakeFd, &byte, 1);
    }
}

// The signal is blocked while its own handler runs, so the one raised at the end stays pending and
// takes effect under the earlier disposition once this returns.
void onEndingSignal(int sig) {
    int savedErrno = errno;
    restoreTerminalNow();
    // Let the signal do what it would have done without us: the default
    // action (or a handler that was there before, such as a sanitizer's).
    int index = signalIndex(sig);
    if (index >= 0) {
        ::sigaction(sig, &gPrevious[index], nullptr);
    }
    ::raise(sig);
    errno = savedErrno;
}

// Gives the terminal back, stops the process through the default action, and takes the terminal
// again when it is continued.
void onSuspend(int sig) {
    int savedErrno = errno;
    bool wasActive = gShared.active != 0;
    restoreTerminalNow();
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(sig, &defaultAction, nullptr);
    // Without the unblocking the raised signal would stay pending, and the code below would take
    // the terminal back before the process had stopped.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);  // stops here until SIGCONT
    ::sigaction(sig, &gSuspendAction, nullptr);
    // A terminal that was not ours at the stop is left alone. The active flag is set last, once
    // there is something to give back again.
    if (wasActive) {
        ::tcsetattr(gShared.inFd, TCSANOW, &gShared.raw);
        writeAll(gShared.outFd, kSetup);
        gShared.active = 1;
    }
    gShared.refresh = 1;
    wakeUp();
    errno = savedErrno;
}

// Serves SIGCONT and SIGWINCH. The redraw is left to the main code because it builds strings, and
// allocating memory is not allowed in a handler.
void onRefreshSignal(int) {
    int savedErrno = errno;
    gShared.refresh = 1;
    wakeUp();
    errno = savedErrno;
}

void installSignalHandlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        int sig = kAllSignals[i];
        gInstalled[i] = false;
        if (::sigaction(sig, nullptr, &gPrevious[i]) != 0) {
            continue;
        }
        bool ending = std::find(std::begin(kEndingSignals), std::end(kEndingSignals), sig) != std::end(kEndingSignals);
        // sa_handler has a meaning only when SA_SIGINFO is not set, so that flag is tested first.
        bool ignored = !(gPrevious[i].sa_flags & SA_SIGINFO) && gPrevious[i].sa_handler == SIG_IGN;
        if (ignored && (ending || sig == SIGTSTP)) {
            continue;  // ignored on purpose (nohup, no job control): leave it so
        }
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        // Lets calls such as read and write go on after a handler instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        if (ending) {
            action.sa_handler = onEndingSignal;
        } else if (sig == SIGTSTP) {
            action.sa_handler = onSuspend;
            // Stored before the handler goes live, so that a suspend straight after the
            // installation finds it filled in.
            gSuspendAction = action;
        } else {
            action.sa_handler = onRefreshSignal;
        }
        gInstalled[i] = ::sigaction(sig, &action, nullptr) == 0;
    }
}

void removeSignalHandlers() {
    for (int i = 0; i < kSignalCount; ++i) {
        // Signals that were left ignored, or could not be taken over, are not touched.
        if (gInstalled[i]) {
            ::sigaction(kAllSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------

bool localeUsesUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because a later setlocale call may overwrite the string that was returned.
    std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = namesUtf8(nl_langinfo(CODESET));
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    if (utf8) {
        return true;
    }
    // The first variable that is set and not empty decides alone: with LC_ALL=C and
    // LANG=en_US.UTF-8 the answer is false.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return namesUtf8(value);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

bool TermiosGuard::enterRaw() {
    // A second call must not read the settings again, or the raw ones would be saved as those to
    // restore.
    if (active_) {
        return true;
    }
    if (::tcgetattr(fd_, &saved_) != 0) {
        return false;
    }
    raw_ = saved_;
    // Input has to arrive byte for byte: CR is not turned into LF, the eighth bit that UTF-8 needs
    // is kept, and Ctrl-S and Ctrl-Q come through as keys instead of halting the output.
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    // Ctrl-C and Ctrl-Z go on raising signals, which the handlers above turn into a restored
    // terminal.
    raw_.c_lflag |= ISIG;
    // A read returns as soon as one byte is there, with no timer.
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &raw_) != 0) {
        return false;
    }
    active_ = true;
    return true;
}

// TCSAFLUSH also discards input not yet read, so keys meant for the program do not reach the
// shell.
void TermiosGuard::restore() {
    if (!active_) {
        return;
    }
    ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    active_ = false;
}

// ---------------------------------------------------------------------------

Renderer::Renderer(bool utf8) {
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<std::uint8_t>(byte);
        if (utf8) {
            cp437::appendUtf8(glyphs_[byte], cp437::toUnicode(b));
        } else {
            glyphs_[byte] = std::string(1, cp437::asciiStandIn(b));
        }
    }
}

void Renderer::moveTo(int x, int y, std::string& out) {
    if (y == cursorY_ && cursorX_ >= 0 && x > cursorX_) {
        out += "\x1b[";
        // A count left out means 1: one step is ESC [ C, five steps are ESC [ 5 C.
        if (x - cursorX_ > 1) {
            appendNumber(out, x - cursorX_);
        }
        out += 'C';
    } else {
        out += "\x1b[";
        // Left-out coordinates mean 1 as well: (0,0) gives ESC [ H, (0,4) gives ESC [ 5 H and
        // (9,4) gives ESC [ 5;10 H.
        if (x > 0 || y > 0) {
            appendNumber(out, y + 1);
        }
        if (x > 0) {
            out += ';';
            appendNumber(out, x + 1);
        }
        out += 'H';
    }
    cursorX_ = x;
    cursorY_ = y;
}

void Renderer::setAttribute(std::uint8_t attribute, bool blank, std::string& out) {
    int foreground = attribute & 0x0F;  // the blink bit (0x80) is not shown
    int background = (attribute >> 4) & 0x07;
    // The foreground of a blank cannot be seen, so foreground_ keeps the colour really sent and
    // the change waits for a visible glyph.
    bool newForeground = !blank && foreground != foreground_;
    bool newBackground = background != background_;
    if (!newForeground && !newBackground) {
        return;
    }
    out += "\x1b[";
    if (newForeground) {
        // Attribute 0x4F gives foreground 15, sent as 90 + 7 = 97, and background 4, sent as 40 +
        // 1 = 41, joined as ESC [ 97;41 m.
        appendNumber(out, (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7]);
        foreground_ = foreground;
    }
    if (newBackground) {
        if (newForeground) {
            out += ';';
        }
        appendNumber(out, 40 + kAnsiColour[background]);
        background_ = background;
    }
    out += 'm';
}

void Renderer::render(const ScreenCells& cells, int column, int row, std::string& out) {
    if (!valid_) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        cursorX_ = 0;
        cursorY_ = 0;
        // With both colours unknown, the first cells drawn send theirs whatever was sent before
        // the clear.
        foreground_ = -1;
        background_ = -1;
    }
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
        const Cell& cell = cells[i];
        if (valid_ && shown_[i] == cell) {
            continue;
        }
        int x = i % kScreenColumns;
        int y = i / kScreenColumns;
        if (x != cursorX_ || y != cursorY_) {
            moveTo(x, y, out);
        }
        std::uint8_t c = cell.character;
        setAttribute(cell.attribute, c == ' ' || c == 0x00 || c == 0xFF, out);
        out += glyphs_[c];
        shown_[i] = cell;
        // After the last column the cursor waits to wrap; where it then stands
        // differs between terminals, so it counts as unknown.
        cursorX_ = x + 1 < kScreenColumns ? x + 1 : -1;
    }
    valid_ = true;
    // Comes last because drawing moves the cursor. Positions off the screen are pulled to its
    // edge: column 81 becomes x 79.
    int x = std::clamp(column, 1, kScreenColumns) - 1;
    int y = std::clamp(row, 1, kScreenRows) - 1;
    if (x != cursorX_ || y != cursorY_) {
        moveTo(x, y, out);
    }
}

// ---------------------------------------------------------------------------

TerminalPlatform::TerminalPlatform(int inFd, int outFd) : TerminalPlatform(inFd, outFd, TerminalOptions{}) {}

TerminalPlatform::TerminalPlatform(int inFd, int outFd, const TerminalOptions& options)
    : inFd_(inFd),
      outFd_(outFd),
      options_(options),
      utf8_(options.utf8.has_value() ? *options.utf8 : localeUsesUtf8()),
      termios_(inFd),
      renderer_(utf8_),
      decoder_(utf8_) {
    updateSize();
}

TerminalPlatform::~TerminalPlatform() {
    stop();
}

bool TerminalPlatform::start() {
    if (started_ || gClaimed || !::isatty(inFd_) || !::isatty(outFd_)) {
        return false;
    }
    // A signal that arrives between the check of the refresh flag and the poll leaves a byte in
    // this pipe, so the poll returns at once instead of sleeping over it.
    if (::pipe(wakePipe_.data()) != 0) {
        wakePipe_ = {-1, -1};
        return false;
    }
    // Neither end may block: a handler must not hang on a full pipe, and takeRefresh reads until
    // nothing is left. Close-on-exec keeps both ends out of programs started from here.
    for (int fd : wakePipe_) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (!termios_.enterRaw()) {
        ::close(wakePipe_[0]);
        ::close(wakePipe_[1]);
        wakePipe_ = {-1, -1};
        return false;
    }
    gClaimed = true;
    started_ = true;
    gShared.inFd = inFd_;
    gShared.outFd = outFd_;
    gShared.wakeFd = wakePipe_[1];
    gShared.saved = termios_.saved();
    gShared.raw = termios_.raw();
    gShared.refresh = 0;
    // Set after the values above, since from here on a handler may have to restore from them.
    gShared.active = 1;
    if (options_.handleSignals) {
        installSignalHandlers();
    }
    askCursorPosition();  // before the alternate screen: the shell's cursor
    writeAll(kSetup);
    updateSize();
    renderer_.invalidate();
    return true;
}

void TerminalPlatform::stop() {
    if (started_) {
        started_ = false;
        // Blocked while giving the terminal back, so a handler cannot run
        // half way through it.
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous);
        restoreTerminalNow();
        // Does nothing visible when the terminal is already restored, but clears the guard's own
        // flag, so that a later start reads the settings afresh.
        termios_.restore();
        // The earlier dispositions return before the mask is lifted, so a signal held back
        // meanwhile acts under them and not through our handlers. wakeFd is cleared before the
        // pipe is closed.
        removeSignalHandlers();
        gShared.wakeFd = -1;
        gClaimed = false;
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        ::close(wakePipe_[0]);
        ::close(wakePipe_[1]);
        wakePipe_ = {-1, -1};
    }
    // Written after the restore, because lines on the alternate screen would vanish with it. This
    // part also runs when the platform was not started.
    for (const std::string& line : problems_) {
        writePlainLine(STDERR_FILENO, line);
    }
    problems_.clear();
}

void TerminalPlatform::problem(std::string_view line) {
    // Held until stop, since a line written now would land in the middle of the drawn screen.
    problems_.emplace_back(line);
}

bool TerminalPlatform::writeAll(std::string_view bytes) {
    if (::writeAll(outFd_, bytes)) {
        return true;
    }
    // EIO on a started terminal is taken as its loss, and terminalGone does not return; after
    // other failures the caller just gets false.
    if (started_ && errno == EIO) {
        terminalGone();
    }
    return false;
}

void TerminalPlatform::updateSize() {
    columns_ = kScreenColumns;
    rows_ = kScreenRows;
    if (options_.assumeFullSize) {
        return;
    }
    winsize size{};
    // A reported size of zero counts as unknown and leaves 80x25 in place.
    if (::ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns_ = size.ws_col;
        rows_ = size.ws_row;
    }
    // A descriptor that cannot tell its size is taken to be large enough.
}

bool TerminalPlatform::takeRefresh() {
    if (gShared.refresh == 0 || !started_) {
        return false;
    }
    // Cleared before the size is read, so a change that comes in during the steps below sets the
    // flag again instead of being wiped out.
    gShared.refresh = 0;
    char buffer[64];
    while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
    }
    updateSize();
    renderer_.invalidate();
    // Forgets the size the message was drawn for, so that it is drawn again after a resume even
    // when the size is unchanged.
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
    // A signalled redraw passes lastCells_ itself, which needs no copy. The cells are kept even
    // when the terminal is too small, so they can be drawn once it has been enlarged.
    if (&cells != &lastCells_) {
        lastCells_ = cells;
    }
    lastColumn_ = column;
    lastRow_ = row;
    // Comes before the size test, which would otherwise judge by the old size.
    takeRefresh();
    std::string out;
    if (sizeFits()) {
        // A non-zero value means that the message is on the screen and the picture has to be drawn
        // whole.
        if (messageColumns_ != 0) {
            renderer_.invalidate();
            messageColumns_ = 0;
            messageRows_ = 0;
        }
        renderer_.render(cells, column, row, out);
    } else if (messageColumns_ != columns_ || messageRows_ != rows_) {
        std::string message = "Please enlarge the terminal to 80x25 (now " + std::to_string(columns_) + "x" +
                              std::to_string(rows_) + ").";
        // Cut so that it does not wrap: at 30 columns the first 30 characters remain. It is sent
        // once for each size, not at each present.
        if (static_cast<int>(message.size()) > columns_) {
            message.resize(static_cast<std::size_t>(columns_));
        }
        out = "\x1b[0m\x1b[H\x1b[2J" + message;
        messageColumns_ = columns_;
        messageRows_ = rows_;
        renderer_.invalidate();
    }
    if (!out.empty()) {
        writeAll(out);
    }
}

int TerminalPlatform::escapeWaitLeft() const {
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_).count();
    // With a delay of 50 ms and 20 ms gone since the last input, 30 are left; an overrun gives 0.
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
    // Nothing was read but the terminal is still there, so the caller's loop simply polls again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
    }
    // End of input or EIO: the terminal has gone away.
    if (started_) {
        terminalGone();
    }
    // Reached only when the platform is not started, as terminalGone ends the process. From here
    // on reads answer ESC instead of waiting.
    endOfInput_ = true;
}

void TerminalPlatform::waitForInput(int timeoutMs) {
    // Bytes the decoder still holds must be settled when the escape delay runs out, so the wait is
    // cut to it: with 30 ms left, -1 becomes 30 and 10 stays 10.
    if (decoder_.pending()) {
        int left = escapeWaitLeft();
        timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
    }
    // After stop the pipe's descriptor is -1, an entry that poll ignores.
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        readInput();
    }
    // Checked after the read, which restarts the delay through lastInput_, so a sequence that
    // arrives in pieces is not cut short.
    if (decoder_.pending() && escapeWaitLeft() == 0) {
        decoder_.timeout();
    }
}

int TerminalPlatform::readKey() {
    for (;;) {
        handleSignalledRefresh();
        // Keys typed while the terminal is too small stay in the decoder until the picture can be
        // seen again.
        if (decoder_.hasKey() && sizeFits()) {
            return decoder_.takeKey();
        }
        // Tested after the decoder, so that keys read before the input ended come first.
        if (endOfInput_) {
            return keys::escape;
        }
        waitForInput(-1);
    }
}

void TerminalPlatform::wait(int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    for (;;) {
        handleSignalledRefresh();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        // At the end of the input poll would return at once each time and the loop would spin, so
        // the rest is slept through.
        if (endOfInput_) {
            ::usleep(static_cast<useconds_t>(left * 1000));
            return;
        }
        // Input or a signal may end this early; the loop then waits for what is left until the
        // deadline, and keys typed meanwhile stay in the decoder for readKey.
        waitForInput(static_cast<int>(left));
    }
}

void TerminalPlatform::bell() {
    writeAll("\a");
}

void TerminalPlatform::toneOn(int) {
    writeAll("\a");  // the terminal bell is the only speaker there is
}

void TerminalPlatform::askCursorPosition() {
    // The answer that stands when no report comes in time.
    startColumn_ = 1;
    startRow_ = 1;
    if (!writeAll(kAskCursor)) {
        return;
    }
    std::string received;
    auto deadline = Clock::now() + std::chrono::milliseconds(options_.cursorReplyMs);
    for (;;) {
        std::size_t begin = 0;
        std::size_t end = 0;
        int row = 1;
        int column = 1;
        if (findCursorReport(received, begin, end, row, column)) {
            startRow_ = std::clamp(row, 1, kScreenRows);
            startColumn_ = std::clamp(column, 1, kScreenColumns);
            received.erase(begin, end - begin);  // keys typed meanwhile stay
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        pollfd in{inFd_, POLLIN, 0};
        if (::poll(&in, 1, static_cast<int>(left)) <= 0) {
            // A timeout or an interrupted poll goes round again, and the deadline check above ends
            // the wait.
            continue;
        }
        char buffer[256];
        ssize_t n = ::read(inFd_, buffer, sizeof buffer);
        if (n > 0) {
            // The reply may come split over several reads, so the pieces are joined and searched
            // as a whole.
            received.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            break;
        }
    }
    // Keys typed while the reply was awaited go to the decoder, and the escape delay starts for
    // them now.
    if (!received.empty()) {
        decoder_.feed(received);
        lastInput_ = Clock::now();
    }
}

void TerminalPlatform::terminalGone() {
    // Comes first so that the terminal is given back and the held problem lines are written before
    // the process ends.
    stop();
    // End as a hangup would have ended the program.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(SIGHUP, &defaultAction, nullptr);
    ::raise(SIGHUP);
    // Reached when the raise returns, as it does while SIGHUP is blocked. The status, 128 + 1 =
    // 129, is the one shells report for a death by that signal.
    std::_Exit(128 + SIGHUP);
}
