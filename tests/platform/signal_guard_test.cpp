#include "platform/posix/signal_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/escape_sequences.h"
#include "platform/posix/terminal_mode.h"
#include "platform/posix/terminal_platform.h"
#include "platform/posix_test_support.h"

using namespace orbitrant;

namespace {

void (*handlerOf(int signal))(int) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// Puts a signal's action back when the test ends.
class SavedAction {
public:
    explicit SavedAction(int signal) : signal_(signal) { ::sigaction(signal, nullptr, &saved_); }
    ~SavedAction() { ::sigaction(signal_, &saved_, nullptr); }
    SavedAction(const SavedAction&) = delete;
    SavedAction& operator=(const SavedAction&) = delete;

private:
    int signal_;
    struct sigaction saved_ {};
};

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

void anotherHandler(int) {}

// A forked copy of the test that runs one function and ends with what it
// returns; killed if the test ends before it does.
class Child {
public:
    template <typename Body>
    explicit Child(Body body) {
        pid_ = ::fork();
        if (pid_ == 0) {
            std::_Exit(body());
        }
        EXPECT_GT(pid_, 0);
    }
    ~Child() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The next change of state: stopped (with WUNTRACED), ended by a signal,
    // or exited.
    int waitForChange(int options = 0) {
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, options), pid_);
        if (!WIFSTOPPED(status)) {
            ended_ = true;
        }
        return status;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A child's platform on a pty that nobody answers: no wait for the cursor
// report.
TerminalOptions childOptions() {
    TerminalOptions options;
    options.utf8 = true;
    options.cursorReplyMs = 0;
    return options;
}

TEST(SignalGuard, OneGuardAtATime) {
    PtyPair first;
    PtyPair second;
    TerminalMode firstMode(first.slave(), first.slave());
    TerminalMode secondMode(second.slave(), second.slave());
    SignalGuard firstGuard;
    SignalGuard secondGuard;
    ASSERT_TRUE(firstGuard.claim(firstMode));
    EXPECT_FALSE(firstGuard.claim(firstMode));
    EXPECT_FALSE(secondGuard.claim(secondMode));
    EXPECT_FALSE(secondGuard.claimed());
    firstGuard.release();
    EXPECT_TRUE(secondGuard.claim(secondMode));
}

TEST(SignalGuard, ReleaseGivesTheTerminalBack) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    TerminalMode mode(pty.slave(), pty.slave());
    SignalGuard guard;
    ASSERT_TRUE(guard.claim(mode));
    ASSERT_TRUE(mode.enterRaw());
    ASSERT_TRUE(mode.enterScreen());
    pty.take();
    guard.release();
    EXPECT_FALSE(guard.claimed());
    EXPECT_FALSE(mode.active());
    EXPECT_EQ(pty.take(), escapes::leaveScreen);
    EXPECT_EQ(pty.slaveModes().c_lflag, before.c_lflag);
    EXPECT_EQ(guard.wakeFd(), -1);
    guard.release();
    EXPECT_EQ(pty.take(), "");
}

// Handlers go in for the signals that are not ignored on purpose, and the
// actions from before come back on release.
TEST(SignalGuard, HandlersInstalledAndPutBack) {
    struct Case {
        int signal;
        void (*before)(int);
        bool replaced;
    };
    const Case cases[] = {
        {SIGINT, SIG_DFL, true},         {SIGTERM, anotherHandler, true}, {SIGSEGV, SIG_DFL, true},
        {SIGWINCH, SIG_DFL, true},       {SIGCONT, SIG_DFL, true},        {SIGTSTP, SIG_DFL, true},
        {SIGHUP, SIG_IGN, false},        // nohup
        {SIGQUIT, SIG_IGN, false},
        {SIGTSTP, SIG_IGN, false},       // no job control
        {SIGWINCH, SIG_IGN, true},       // redraws are wanted all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::strsignal(c.signal));
        SavedAction saved(c.signal);
        setHandler(c.signal, c.before);
        PtyPair pty;
        TerminalMode mode(pty.slave(), pty.slave());
        SignalGuard guard;
        ASSERT_TRUE(guard.claim(mode));
        guard.installHandlers();
        if (c.replaced) {
            EXPECT_NE(handlerOf(c.signal), c.before);
        } else {
            EXPECT_EQ(handlerOf(c.signal), c.before);
        }
        guard.release();
        EXPECT_EQ(handlerOf(c.signal), c.before);
    }
}

TEST(SignalGuard, SizeChangeAndResumptionAskForOneRedraw) {
    for (int signal : {SIGWINCH, SIGCONT}) {
        SCOPED_TRACE(::strsignal(signal));
        PtyPair pty;
        TerminalMode mode(pty.slave(), pty.slave());
        SignalGuard guard;
        ASSERT_TRUE(guard.claim(mode));
        guard.installHandlers();
        EXPECT_FALSE(guard.takeRefresh());
        ::raise(signal);
        pollfd wake{guard.wakeFd(), POLLIN, 0};
        EXPECT_EQ(::poll(&wake, 1, 1000), 1);  // a waiting poll wakes up
        EXPECT_TRUE(guard.takeRefresh());
        EXPECT_FALSE(guard.takeRefresh());
        EXPECT_EQ(::poll(&wake, 1, 0), 0);
        guard.release();
    }
}

// The terminal is given back, then the signal ends the program as it would
// have without the handlers.
TEST(SignalGuard, EndingAndCrashSignalsGiveTheTerminalBackFirst) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        SCOPED_TRACE(::strsignal(signal));
        PtyPair pty;
        const termios before = pty.slaveModes();
        Child child([&] {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            setHandler(signal, SIG_DFL);  // not a sanitizer's report
            TerminalPlatform platform(pty.slave(), pty.slave(), childOptions());
            if (!platform.start()) {
                return 3;
            }
            ::raise(signal);
            return 4;
        });
        const int status = child.waitForChange();
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        const std::string shown = pty.take();
        ASSERT_GE(shown.size(), escapes::leaveScreen.size());
        EXPECT_EQ(shown.substr(shown.size() - escapes::leaveScreen.size()), escapes::leaveScreen) << shown;
        EXPECT_EQ(pty.slaveModes().c_lflag, before.c_lflag);
    }
}

// Ctrl-Z: the terminal is the shell's while the program is stopped, and the
// program's again once it goes on.
TEST(SignalGuard, SuspensionGivesTheTerminalBackUntilResumed) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    Child child([&] {
        ::setpgid(0, 0);  // a process group of its own that may be stopped
        TerminalPlatform platform(pty.slave(), pty.slave(), childOptions());
        if (!platform.start()) {
            return 3;
        }
        ::raise(SIGTSTP);
        termios resumed{};
        ::tcgetattr(pty.slave(), &resumed);
        const bool raw = (resumed.c_lflag & (ICANON | ECHO)) == 0;
        platform.stop();
        return raw ? 0 : 5;
    });
    const int stopped = child.waitForChange(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(stopped)) << "not stopped: " << stopped;
    EXPECT_EQ(WSTOPSIG(stopped), SIGTSTP);
    const std::string left = pty.take();
    ASSERT_GE(left.size(), escapes::leaveScreen.size());
    EXPECT_EQ(left.substr(left.size() - escapes::leaveScreen.size()), escapes::leaveScreen) << left;
    EXPECT_EQ(pty.slaveModes().c_lflag, before.c_lflag);

    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    const int ended = child.waitForChange();
    ASSERT_TRUE(WIFEXITED(ended)) << ended;
    EXPECT_EQ(WEXITSTATUS(ended), 0) << "not raw again after the resumption";
    EXPECT_EQ(pty.take(), std::string(escapes::enterScreen) + std::string(escapes::leaveScreen));
    EXPECT_EQ(pty.slaveModes().c_lflag, before.c_lflag);
}

}  // namespace
