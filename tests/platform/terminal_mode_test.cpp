#include "platform/posix/terminal_mode.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "console/escape_sequences.h"
#include "platform/posix_test_support.h"

using namespace orbitrant;

namespace {

void expectRaw(const termios& modes) {
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ECHONL | IEXTEN), 0u);
    EXPECT_NE(modes.c_lflag & ISIG, 0u);  // Ctrl-C, Ctrl-\ and Ctrl-Z still signal
    EXPECT_EQ(modes.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(modes.c_cc[VMIN], 1);
    EXPECT_EQ(modes.c_cc[VTIME], 0);
}

void expectSameModes(const termios& before, const termios& after) {
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST(TerminalMode, EnterAndLeave) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    TerminalMode mode(pty.slave(), pty.slave());
    ASSERT_TRUE(mode.enterRaw());
    EXPECT_TRUE(mode.active());
    expectRaw(pty.slaveModes());
    EXPECT_EQ(pty.take(), "");  // raw input alone shows nothing

    EXPECT_TRUE(mode.enterScreen());
    EXPECT_EQ(pty.take(), escapes::enterScreen);

    mode.leave();
    EXPECT_FALSE(mode.active());
    EXPECT_EQ(pty.take(), escapes::leaveScreen);
    expectSameModes(before, pty.slaveModes());

    mode.leave();
    EXPECT_EQ(pty.take(), "");
}

TEST(TerminalMode, NeverEnteredLeavesNothing) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    {
        TerminalMode mode(pty.slave(), pty.slave());
        mode.leave();
        EXPECT_FALSE(mode.active());
    }
    EXPECT_EQ(pty.take(), "");
    expectSameModes(before, pty.slaveModes());
}

// Given back before the alternate screen was entered (a signal while the
// program still waits for the terminal's cursor report): the shell's own
// screen is showing, and nothing is written over it.
TEST(TerminalMode, RawWithoutTheScreenGivesBackOnlyTheModes) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    TerminalMode mode(pty.slave(), pty.slave());
    ASSERT_TRUE(mode.enterRaw());
    mode.leave();
    EXPECT_FALSE(mode.active());
    EXPECT_EQ(pty.take(), "");
    expectSameModes(before, pty.slaveModes());
}

TEST(TerminalMode, NotATerminalIsRefused) {
    Pipe pipe;
    {
        TerminalMode mode(pipe.readEnd(), pipe.writeEnd());
        EXPECT_FALSE(mode.enterRaw());
        EXPECT_FALSE(mode.active());
    }
    EXPECT_EQ(pipe.take(), "");
}

TEST(TerminalMode, DestructionGivesTheTerminalBack) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    {
        TerminalMode mode(pty.slave(), pty.slave());
        ASSERT_TRUE(mode.enterRaw());
        ASSERT_TRUE(mode.enterScreen());
        pty.take();
    }
    EXPECT_EQ(pty.take(), escapes::leaveScreen);
    expectSameModes(before, pty.slaveModes());
}

// As after a suspension: left, then taken again with the same raw modes,
// and given back once more at the end.
TEST(TerminalMode, ResumeTakesTheTerminalAgain) {
    PtyPair pty;
    const termios before = pty.slaveModes();
    TerminalMode mode(pty.slave(), pty.slave());
    ASSERT_TRUE(mode.enterRaw());
    const termios raw = pty.slaveModes();
    mode.leave();
    pty.take();

    mode.resume();
    EXPECT_TRUE(mode.active());
    EXPECT_EQ(pty.take(), escapes::enterScreen);
    expectSameModes(raw, pty.slaveModes());

    mode.leave();
    EXPECT_EQ(pty.take(), escapes::leaveScreen);
    expectSameModes(before, pty.slaveModes());
}

}  // namespace
