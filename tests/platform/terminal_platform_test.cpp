/*
 * Checks the terminal platform from the far side of its descriptors: what it writes is captured
 * and interpreted, and what it reads is typed in by the test. The rendering tests send present()
 * into a pipe and feed the bytes to ScreenEmulator, whose screen showsModel() then compares cell
 * by cell with the model. The tests of start, stop, keys and size need a real terminal and work on
 * a pseudo-terminal, mostly through PseudoTerminal, whose thread collects output and answers the
 * cursor request while start() is waiting for it. A reply therefore has to be set before start()
 * is called.
 */
#include "platform/posix/terminal_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rules/cp437.h"
#include "platform/posix_test_support.h"

using namespace orbitrant;

namespace {

// ---------------------------------------------------------------------------
// A small terminal that accepts exactly what the console platform may send
// and refuses anything else, above all a raw control byte out of a cell.

class ScreenEmulator {
public:
    // One cell as the terminal shows it. The default background 49 is never a value
    // expectedBackground() returns, so a cell the platform failed to paint cannot pass for a black
    // blank.
    struct Glyph {
        char32_t glyph = U' ';
        int foreground = 39;  // SGR numbers; 39 and 49 are the defaults
        int background = 49;
    };

    explicit ScreenEmulator(bool utf8) : utf8_(utf8) {}

    ::testing::AssertionResult feed(std::string_view bytes) {
        // Cursor, colours and screen carry over from one call to the next, so successive outputs
        // can be fed as they come. A sequence or a UTF-8 character must be complete within one
        // call, as the end of the bytes counts as an error.
        std::size_t i = 0;
        while (i < bytes.size()) {
            auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1B) {
                auto result = escape(bytes, i);
                if (!result) {
                    return result;
                }
            } else if (byte == 0x07) {
                ++bells;
                ++i;
            } else if (byte < 0x20 || byte == 0x7F) {
                // This covers line feed, carriage return and tab too: the renderer has to move by
                // escape sequences.
                return ::testing::AssertionFailure() << "raw control byte " << int(byte) << " at " << i;
            } else {
                char32_t glyph = byte;
                std::size_t length = 1;
                if (byte >= 0x80) {
                    if (!utf8_) {
                        return ::testing::AssertionFailure() << "byte " << int(byte) << " in an ASCII terminal";
                    }
                    // The lead byte gives the length. 0x80 to 0xC1 yield 0, being continuation
                    // bytes or the leads of overlong forms.
                    length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
                    if (length == 0 || i + length > bytes.size()) {
                        return ::testing::AssertionFailure() << "bad UTF-8 at " << i;
                    }
                    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F
                    // for three, 0x07 for four. For E2 95 90 that is 2, then 0x95, then U+2550.
                    glyph = byte & (0x7F >> length);
                    for (std::size_t k = 1; k < length; ++k) {
                        auto next = static_cast<unsigned char>(bytes[i + k]);
                        if ((next & 0xC0) != 0x80) {
                            return ::testing::AssertionFailure() << "bad UTF-8 at " << i;
                        }
                        glyph = (glyph << 6) | (next & 0x3F);
                    }
                    // U+0080 to U+009F are control characters that a terminal may obey even when
                    // they arrive as well-formed UTF-8. Overlong three and four byte forms of
                    // small values end here as well.
                    if (glyph < 0xA0) {
                        return ::testing::AssertionFailure() << "control character U+" << std::hex << static_cast<std::uint32_t>(glyph);
                    }
                }
                // There is no automatic wrap. After the last column the next glyph is an error
                // unless the cursor was positioned first, since real terminals differ in what they
                // do there.
                if (x_ >= kScreenColumns || y_ >= kScreenRows) {
                    return ::testing::AssertionFailure() << "glyph written past the screen at " << i;
                }
                screen_[y_ * kScreenColumns + x_] = Glyph{glyph, foreground_, background_};
                ++x_;
                i += length;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Columns and rows count from 1, as in present() and in the escape sequences; the array and
    // x_, y_ count from 0.
    const Glyph& at(int column, int row) const { return screen_[(row - 1) * kScreenColumns + (column - 1)]; }
    int cursorColumn() const { return x_ + 1; }
    int cursorRow() const { return y_ + 1; }
    int bells = 0;

private:
    ::testing::AssertionResult escape(std::string_view bytes, std::size_t& i) {
        // Enters with i on the ESC byte and, on success, leaves it just behind the sequence, where
        // feed() goes on. The start is kept for the failure messages.
        std::size_t start = i;
        if (i + 1 < bytes.size() && bytes[i + 1] == '>') {  // keypad mode off
            i += 2;
            return ::testing::AssertionSuccess();
        }
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            return ::testing::AssertionFailure() << "ESC not followed by [ at " << start;
        }
        i += 2;
        bool isPrivate = i < bytes.size() && bytes[i] == '?';
        if (isPrivate) {
            ++i;
        }
        // An omitted parameter is stored as -1, so that it can be told from a written 0:
        // "\x1b[;5H" gives -1 and 5.
        std::vector<int> numbers;
        int number = -1;
        for (; i < bytes.size(); ++i) {
            char c = bytes[i];
            if (c >= '0' && c <= '9') {
                number = (number < 0 ? 0 : number * 10) + (c - '0');
            } else if (c == ';') {
                numbers.push_back(number);
                number = -1;
            } else {
                break;
            }
        }
        // Stored even when no digit came, so the list is never empty. "\x1b[m" thus gives a single
        // -1, which the colour case below reads as 0, a reset.
        numbers.push_back(number);
        if (i >= bytes.size()) {
            return ::testing::AssertionFailure() << "unfinished sequence at " << start;
        }
        char final = bytes[i++];
        auto arg = [&](std::size_t k, int fallback) {
            return k < numbers.size() && numbers[k] >= 0 ? numbers[k] : fallback;
        };
        if (isPrivate) {
            // Private modes may be set and reset but change nothing here, since neither cells nor
            // colours depend on them.
            if (final != 'h' && final != 'l') {
                return ::testing::AssertionFailure() << "unknown private sequence at " << start;
            }
            return ::testing::AssertionSuccess();
        }
        switch (final) {
        // The row comes first: "\x1b[7;12H" sets y_ to 6 and x_ to 11, and a bare "\x1b[H" goes to
        // the top left corner.
        case 'H':
            y_ = arg(0, 1) - 1;
            x_ = arg(1, 1) - 1;
            break;
        // Moving too far right is not refused here; the next glyph written there is.
        case 'C':
            x_ += arg(0, 1);
            break;
        case 'J':
            if (arg(0, 0) != 2) {
                return ::testing::AssertionFailure() << "partial erase at " << start;
            }
            // Erased cells take the colours in force, as on terminals that erase with the
            // background colour. The platform therefore has to choose its colours before it
            // clears. The cursor stays where it is.
            for (Glyph& g : screen_) {
                g = Glyph{U' ', foreground_, background_};
            }
            break;
        // The cursor position request is accepted but not answered; replies come from
        // PseudoTerminal.
        case 'n':
            if (arg(0, 0) != 6) {
                return ::testing::AssertionFailure() << "unknown report request at " << start;
            }
            break;
        case 'm':
            // One sequence may carry several codes, applied in order: "0;93;44" resets, then sets
            // both colours. Bold (1) and bright backgrounds (100 to 107) are refused, so
            // brightness has to come from 90 to 97.
            for (std::size_t k = 0; k < numbers.size(); ++k) {
                int n = arg(k, 0);
                if (n == 0) {
                    foreground_ = 39;
                    background_ = 49;
                } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                    foreground_ = n;
                } else if (n >= 40 && n <= 47) {
                    background_ = n;
                } else {
                    return ::testing::AssertionFailure() << "unexpected SGR " << n << " at " << start;
                }
            }
            break;
        default:
            return ::testing::AssertionFailure() << "unexpected final '" << final << "' at " << start;
        }
        return ::testing::AssertionSuccess();
    }

    bool utf8_;
    std::array<Glyph, kScreenColumns * kScreenRows> screen_{};
    int x_ = 0;
    int y_ = 0;
    int foreground_ = 39;
    int background_ = 49;
};

// The SGR colours a PC attribute should show as.
int expectedForeground(std::uint8_t attribute) {
    // The two numberings swap red and blue: on the PC blue is bit 0 and red bit 2, in SGR it is
    // the other way round. For 0x1E the low half is 14, whose lower three bits give 6, so 33, and
    // the intensity bit adds 60: 93.
    static constexpr int kPcToAnsi[8] = {30, 34, 32, 36, 31, 35, 33, 37};
    int colour = attribute & 0x0F;
    return kPcToAnsi[colour & 7] + (colour >= 8 ? 60 : 0);
}
int expectedBackground(std::uint8_t attribute) {
    // Three bits are used, which drops the blink bit: 0x9A gives 1, so 44, the same blue as 0x1A.
    static constexpr int kPcToAnsi[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    return kPcToAnsi[(attribute >> 4) & 7];
}

::testing::AssertionResult showsModel(const ScreenEmulator& emulator, const ScreenCells& cells, bool utf8) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = cells[(row - 1) * kScreenColumns + (column - 1)];
            const auto& shown = emulator.at(column, row);
            char32_t glyph = utf8 ? cp437::toUnicode(cell.character)
                                  : static_cast<char32_t>(cp437::asciiStandIn(cell.character));
            // A blank shows no foreground, so the renderer is free to leave out a colour change
            // for it. The background must match all the same.
            bool blank = glyph == U' ' || glyph == U'\u00A0';
            if (shown.glyph != glyph || shown.background != expectedBackground(cell.attribute) ||
                (!blank && shown.foreground != expectedForeground(cell.attribute))) {
                return ::testing::AssertionFailure()
                       << "cell (" << column << "," << row << ") byte " << int(cell.character) << " attribute "
                       << int(cell.attribute) << " shows U+" << std::hex << static_cast<std::uint32_t>(shown.glyph) << std::dec << " in "
                       << shown.foreground << "/" << shown.background;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------

ScreenCells everyByteInManyColours() {
    // The row number in the attribute matters: 7 * 256 is a multiple of 256, so without it a
    // character would come back in the same colours each time. Cells 0 and 256 both hold character
    // 0, but with attributes 0 and 3.
    ScreenCells cells{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i] = Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7 + i / 80) % 256)};
    }
    return cells;
}

// Rendering through present(), captured from a pipe.
class RenderTest : public ::testing::TestWithParam<bool> {
protected:
    bool utf8() const { return GetParam(); }
    // A pipe has no window size to ask for, hence assumeFullSize. Without signal handling these
    // tests leave the handlers of the test process alone.
    TerminalOptions options() const {
        TerminalOptions o;
        o.utf8 = utf8();
        o.assumeFullSize = true;
        o.handleSignals = false;
        return o;
    }

    // The order of these members counts: the platform needs the pipe's write end when it is built,
    // and being destroyed in reverse order it goes before the pipe is closed.
    Pipe out;
    TerminalPlatform platform{-1, out.writeEnd(), options()};
    ScreenEmulator emulator{utf8()};
};

// The emulator starts with nothing painted, so the first present() has to send the whole screen.
TEST_P(RenderTest, FullDrawShowsEveryCellAsItsGlyph) {
    ScreenCells cells = everyByteInManyColours();
    platform.present(cells, 10, 5);
    std::string bytes = out.take();
    ASSERT_TRUE(emulator.feed(bytes));
    EXPECT_TRUE(showsModel(emulator, cells, utf8()));
    EXPECT_EQ(emulator.cursorColumn(), 10);
    EXPECT_EQ(emulator.cursorRow(), 5);
    EXPECT_EQ(emulator.bells, 0);
    // Without UTF-8 the stream itself must be plain: ESC and printable ASCII, whatever bytes the
    // cells hold.
    if (!utf8()) {
        for (char c : bytes) {
            auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte == 0x1B || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
        }
    }
}

// The platform has to remember the cursor as well as the cells: not even a repeated positioning is
// allowed.
TEST_P(RenderTest, UnchangedModelWritesNothing) {
    ScreenCells cells = everyByteInManyColours();
    platform.present(cells, 10, 5);
    out.take();
    platform.present(cells, 10, 5);
    EXPECT_EQ(out.take(), "");
}

TEST_P(RenderTest, OneChangedCellIsAShortSequence) {
    ScreenCells cells = everyByteInManyColours();
    platform.present(cells, 10, 5);
    ASSERT_TRUE(emulator.feed(out.take()));
    // Row 12, column 40, counted from 1.
    cells[11 * kScreenColumns + 39] = Cell{'Z', 0x1E};
    platform.present(cells, 10, 5);
    std::string bytes = out.take();
    // Just enough for the essentials: "\x1b[12;40H" takes 8 bytes, "\x1b[93;44m" 8, the glyph 1
    // and "\x1b[5;10H" back to the cursor 7, together 24. Redrawing neighbouring cells as well
    // would break the limit.
    EXPECT_LE(bytes.size(), 24u) << bytes;
    ASSERT_TRUE(emulator.feed(bytes));
    EXPECT_TRUE(showsModel(emulator, cells, utf8()));
    EXPECT_EQ(emulator.cursorColumn(), 10);
    EXPECT_EQ(emulator.cursorRow(), 5);
}

// The arguments are column, then row, but the sequence has the row first. For the top left corner
// the form without numbers is expected.
TEST_P(RenderTest, CursorMoveAloneIsOnePositioning) {
    ScreenCells cells{};
    platform.present(cells, 10, 5);
    out.take();
    platform.present(cells, 1, 1);
    EXPECT_EQ(out.take(), "\x1b[H");
    platform.present(cells, 12, 7);
    EXPECT_EQ(out.take(), "\x1b[7;12H");
}

TEST_P(RenderTest, ColoursFollowThePcToAnsiTable) {
    struct Case {
        std::uint8_t attribute;
        int foreground;
        int background;
    };
    const Case cases[] = {
        {0x1E, 93, 44},  // yellow on blue
        {0x1F, 97, 44},  // white on blue
        {0x4F, 97, 41},  // white on red
        {0x06, 33, 40},  // brown on black
        {0x0C, 91, 40},  // light red
        {0x03, 36, 40},  // cyan
        {0x70, 30, 47},  // black on light grey
        {0x9A, 92, 44},  // blink is not shown
        {0x25, 35, 42},  // magenta on green
    };
    ScreenCells cells{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Case i goes to column i + 1 of the first row, where the loop below looks for it.
        cells[i] = Cell{'X', cases[i].attribute};
    }
    platform.present(cells, 1, 1);
    ASSERT_TRUE(emulator.feed(out.take()));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(emulator.at(static_cast<int>(i) + 1, 1).foreground, cases[i].foreground) << i;
        EXPECT_EQ(emulator.at(static_cast<int>(i) + 1, 1).background, cases[i].background) << i;
    }
}

// Many small and large changes in a row: after each present the terminal
// shows the model exactly.
TEST_P(RenderTest, SeriesOfChangesKeepsTheTerminalInStep) {
    ScreenCells cells{};
    // A fixed start value gives the same changes on each run, so a round that fails can be
    // repeated.
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the lowest bits of such a generator repeat after a few
        // steps.
        return (state >> 16) % below;
    };
    for (int round = 0; round < 60; ++round) {
        // Every tenth round changes up to 399 runs of cells, the others at most 11 and sometimes
        // none, so both near-full redraws and small updates are covered.
        int changes = static_cast<int>(next(round % 10 == 0 ? 400 : 12));
        for (int k = 0; k < changes; ++k) {
            std::size_t at = next(kScreenColumns * kScreenRows);
            std::size_t run = 1 + next(6);
            // A run may cross into the next row but is cut off at the end of the screen.
            for (std::size_t j = at; j < std::min(cells.size(), at + run); ++j) {
                cells[j] = Cell{static_cast<std::uint8_t>(next(256)), static_cast<std::uint8_t>(next(256))};
            }
        }
        int column = 1 + static_cast<int>(next(kScreenColumns));
        int row = 1 + static_cast<int>(next(kScreenRows));
        platform.present(cells, column, row);
        // Fatal checks, because emulator and platform carry their state into the next round and
        // one difference would make the later rounds meaningless.
        ASSERT_TRUE(emulator.feed(out.take())) << round;
        ASSERT_TRUE(showsModel(emulator, cells, utf8())) << round;
        ASSERT_EQ(emulator.cursorColumn(), column);
        ASSERT_EQ(emulator.cursorRow(), row);
    }
}

// A terminal bell has neither pitch nor length, so a tone rings once when it starts and its end
// sends nothing.
TEST_P(RenderTest, BellAndToneRingTheTerminalBell) {
    platform.bell();
    EXPECT_EQ(out.take(), "\a");
    platform.toneOn(250);
    EXPECT_EQ(out.take(), "\a");
    platform.toneOff();
    EXPECT_EQ(out.take(), "");
}

INSTANTIATE_TEST_SUITE_P(Locales, RenderTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Utf8" : "Ascii";
                         });

// The refusal must come before any output: a redirected stream gets no escape sequences.
TEST(TerminalPlatform, StartRefusesWhatIsNotATerminal) {
    Pipe pipe;
    TerminalPlatform platform(pipe.readEnd(), pipe.writeEnd());
    EXPECT_FALSE(platform.start());
    EXPECT_FALSE(platform.started());
    EXPECT_EQ(pipe.take(), "");
}

TEST(TerminalPlatform, ProblemsAreShownAfterStop) {
    ::testing::internal::CaptureStderr();
    {
        // Never started, so stop() has no terminal to give back, yet the messages must still come
        // out.
        TerminalPlatform platform(-1, -1);
        platform.problem(Severity::error, "Cannot open TWPLAN.DAT");
        platform.problem(Severity::warning, "second \x1b line");
        std::fflush(stderr);
        platform.stop();
    }
    // The error output is captured in a file, no terminal: a log, whose lines
    // are stamped ("2027-01-02 22:52:18 ").
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The start of the second line, just behind the first line feed.
    const std::size_t second = said.find('\n') + 1;
    // Checks the punctuation of the stamp, not its digits, as the time is unknown. The length is
    // compared first, which keeps the fixed positions within the line.
    const auto stamped = [](const std::string& line, const std::string& text) {
        return line.size() == 20 + text.size() && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
               line[13] == ':' && line[16] == ':' && line[19] == ' ' && line.substr(20) == text;
    };
    EXPECT_TRUE(stamped(said.substr(0, second - 1), "Cannot open TWPLAN.DAT")) << said;
    // The length leaves out the final line feed. The ESC byte in the message has to arrive as "?".
    EXPECT_TRUE(stamped(said.substr(second, said.size() - second - 1), "second ? line")) << said;
    EXPECT_EQ(said.back(), '\n');
}

// ---------------------------------------------------------------------------
// A pseudo-terminal: the platform works on the slave side; a thread reads
// what it writes and, if asked, answers the cursor position request.

class PseudoTerminal {
public:
    PseudoTerminal(int columns, int rows) {
        // The size is set before anything can ask for it. The thread starts here and not in the
        // member list because it uses stop_ and mutex_, which are declared after reader_.
        setSize(columns, rows);
        reader_ = std::thread([this] { readLoop(); });
    }
    ~PseudoTerminal() {
        // The thread has to end before the members it uses are destroyed. Its poll wakes at least
        // every 10 ms, so the join is short.
        stop_ = true;
        reader_.join();
    }

    int slave() const { return slave_; }
    void setSize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }
    // Sent once, when the request turns up in the output. The lock is needed because the reader
    // thread looks at the reply at the same time.
    void answerCursorRequestWith(std::string reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    void type(std::string_view keys) {
        EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Everything written since the last call, once the output has settled.
    std::string takeOutput() {
        // Output counts as settled when two looks 30 ms apart find the same size. If 40 bytes came
        // in during the first pause, a second one must pass without more. With no output at all,
        // the first look already returns an empty string.
        std::size_t size = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            std::lock_guard lock(mutex_);
            if (output_.size() == size) {
                std::string out = output_.substr(taken_);
                // What was taken is skipped and not erased, as the reader thread searches the
                // whole output for the cursor request.
                taken_ = output_.size();
                return out;
            }
            size = output_.size();
        }
    }

private:
    void readLoop() {
        while (!stop_) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 10) <= 0) {
                continue;
            }
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                continue;
            }
            std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
            // Searched in everything collected so far, since the request may be split between two
            // reads.
            if (!reply_.empty() && output_.find("\x1b[6n") != std::string::npos) {
                [[maybe_unused]] ssize_t w = ::write(master_, reply_.data(), reply_.size());
                // Emptied so that the old request, which stays in the output, is not answered
                // again.
                reply_.clear();
            }
        }
    }

    // Declared ahead of the two descriptors, which are initialised from it.
    PtyPair pair_;
    const int master_ = pair_.master();
    const int slave_ = pair_.slave();
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string output_;
    std::size_t taken_ = 0;
    std::string reply_;
};

TerminalOptions ptyOptions() {
    TerminalOptions o;
    o.utf8 = true;
    o.cursorReplyMs = 2000;  // a reply is always sent, except where a test says
    return o;
}

TEST(TerminalPlatformPty, StartTakesTheTerminalAndStopGivesItBack) {
    PseudoTerminal pty(80, 25);
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    // Row 5, column 10: the report has the row first, as positioning does.
    pty.answerCursorRequestWith("\x1b[5;10R");
    TerminalPlatform platform(pty.slave(), pty.slave(), ptyOptions());
    ASSERT_TRUE(platform.start());
    EXPECT_EQ(platform.startColumn(), 10);
    EXPECT_EQ(platform.startRow(), 5);
    EXPECT_EQ(platform.startAttribute(), 0x07);

    termios raw{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | INLCR | IXON), 0u);

    std::string setup = pty.takeOutput();
    std::size_t ask = setup.find("\x1b[6n");
    std::size_t alternate = setup.find("\x1b[?1049h");
    ASSERT_NE(ask, std::string::npos);
    ASSERT_NE(alternate, std::string::npos);
    EXPECT_LT(ask, alternate);  // asked before the alternate screen hides the shell's cursor
    EXPECT_EQ(setup.find("\x1b[?1h"), std::string::npos);     // keypad mode stays off
    EXPECT_EQ(setup.find("\x1b[?2004h"), std::string::npos);  // and bracketed paste

    platform.stop();
    std::string restore = pty.takeOutput();
    std::size_t colours = restore.find("\x1b[0m");
    std::size_t cursor = restore.find("\x1b[?25h");
    std::size_t keypad = restore.find("\x1b[?1l");
    std::size_t leave = restore.find("\x1b[?1049l");
    // Checking this one position is enough to catch a missing sequence: find() gives the largest
    // value for it, which breaks one of the comparisons below.
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(colours, cursor);
    EXPECT_LT(cursor, keypad);
    EXPECT_LT(keypad, leave);
    // The sequence that leaves the alternate screen is 8 bytes long, so nothing may follow it onto
    // the shell's own screen.
    EXPECT_EQ(leave + 8, restore.size());

    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);

    platform.stop();
    EXPECT_EQ(pty.takeOutput(), "");
}

TEST(TerminalPlatformPty, OnePlatformHoldsTheTerminalAtATime) {
    PtyPair first;
    PtyPair second;
    TerminalOptions options = ptyOptions();
    // A bare PtyPair has no thread to answer the cursor request, so start() must not wait for a
    // reply.
    options.cursorReplyMs = 0;
    TerminalPlatform holder(first.slave(), first.slave(), options);
    TerminalPlatform other(second.slave(), second.slave(), options);
    ASSERT_TRUE(holder.start());
    EXPECT_FALSE(other.start());
    EXPECT_FALSE(other.started());
    EXPECT_EQ(second.take(), "");  // nothing sent, the modes untouched
    EXPECT_NE(second.slaveModes().c_lflag & ICANON, 0u);
    holder.stop();
    EXPECT_TRUE(other.start());
}

TEST(TerminalPlatformPty, StartPositionFromTheReply) {
    struct Case {
        const char* reply;  // nullptr: no reply
        int column;
        int row;
    };
    const Case cases[] = {
        {"\x1b[25;80R", 80, 25},
        {"\x1b[40;120R", 80, 25},  // clamped to the screen
        {"\x1b[1;1R", 1, 1},
        {nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        // Larger than the model's screen, so that a cursor at row 40, column 120 is possible at
        // all.
        PseudoTerminal pty(132, 50);
        TerminalOptions options = ptyOptions();
        if (c.reply != nullptr) {
            pty.answerCursorRequestWith(c.reply);
        } else {
            // This case has to run into the time limit, so the limit is made short.
            options.cursorReplyMs = 50;
        }
        TerminalPlatform platform(pty.slave(), pty.slave(), options);
        ASSERT_TRUE(platform.start());
        // The + 1 skips the ESC byte, which would otherwise act on the terminal showing the test's
        // messages.
        EXPECT_EQ(platform.startColumn(), c.column) << (c.reply ? c.reply + 1 : "none");
        EXPECT_EQ(platform.startRow(), c.row);
    }
}

TEST(TerminalPlatformPty, KeysTypedAroundTheReplyAreKept) {
    PseudoTerminal pty(80, 25);
    // Two keys, the report and a Left key arrive in one piece. The report has to be cut out of the
    // middle and the rest kept in order.
    pty.answerCursorRequestWith("ab\x1b[3;4R\x1b[D");
    TerminalPlatform platform(pty.slave(), pty.slave(), ptyOptions());
    ASSERT_TRUE(platform.start());
    EXPECT_EQ(platform.startColumn(), 4);
    EXPECT_EQ(platform.readKey(), 'a');
    EXPECT_EQ(platform.readKey(), 'b');
    EXPECT_EQ(platform.readKey(), ExtendedKey::left);
}

TEST(TerminalPlatformPty, ReadsKeysAndTheLoneEscape) {
    PseudoTerminal pty(80, 25);
    pty.answerCursorRequestWith("\x1b[1;1R");
    TerminalPlatform platform(pty.slave(), pty.slave(), ptyOptions());
    ASSERT_TRUE(platform.start());
    pty.type("\x1b[3~x\r");
    EXPECT_EQ(platform.readKey(), ExtendedKey::deleteKey);
    EXPECT_EQ(platform.readKey(), 'x');
    EXPECT_EQ(platform.readKey(), keys::enter);
    // ESC alone also begins a longer sequence, so it counts as a key once nothing follows in time.
    // The next bytes are typed after it was read, or they might be joined to it.
    pty.type("\x1b");
    EXPECT_EQ(platform.readKey(), keys::escape);
    pty.type("\x1bOP");
    EXPECT_EQ(platform.readKey(), ExtendedKey::f1);
}

TEST(TerminalPlatformPty, KeysTypedDuringAWaitStayPending) {
    PseudoTerminal pty(80, 25);
    pty.answerCursorRequestWith("\x1b[1;1R");
    TerminalPlatform platform(pty.slave(), pty.slave(), ptyOptions());
    ASSERT_TRUE(platform.start());
    pty.type("q\x1b");
    // The pause lets the ESC count as a key of its own before the "w" is typed behind it.
    platform.wait(80);
    pty.type("w");
    platform.wait(10);
    EXPECT_EQ(platform.readKey(), 'q');
    EXPECT_EQ(platform.readKey(), keys::escape);
    EXPECT_EQ(platform.readKey(), 'w');
}

TEST(TerminalPlatformPty, SmallTerminalAsksToBeEnlargedThenRedraws) {
    PseudoTerminal pty(60, 20);
    pty.answerCursorRequestWith("\x1b[1;1R");
    TerminalPlatform platform(pty.slave(), pty.slave(), ptyOptions());
    ASSERT_TRUE(platform.start());
    // Drops the setup sequences, so that the next output holds nothing but the message.
    pty.takeOutput();

    ScreenCells cells{};
    cells[0] = Cell{'H', 0x0E};
    cells[1] = Cell{'i', 0x0E};
    platform.present(cells, 3, 1);
    std::string shown = pty.takeOutput();
    EXPECT_NE(shown.find("Please enlarge the terminal to 80x24 (now 60x20).\r"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nESC ends the program."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Hi"), std::string::npos);
    platform.present(cells, 3, 1);
    EXPECT_EQ(pty.takeOutput(), "");

    // Keys typed while the message shows are dropped: none acts on a screen
    // the operator could not see.
    pty.type("k\x1b[A");
    // Gives the platform time to read and drop the two keys while the terminal is still too small.
    platform.wait(100);
    pty.setSize(100, 30);
    ::raise(SIGWINCH);  // the pty is not our controlling terminal: say it ourselves
    pty.type("m");
    // Waiting for a key is also what notices the new size: the screen is redrawn without another
    // present(), from the model the platform kept.
    EXPECT_EQ(platform.readKey(), 'm');
    std::string redrawn = pty.takeOutput();
    // A fresh emulator has nothing painted, so a redraw limited to changed cells would not pass.
    ScreenEmulator emulator(true);
    ASSERT_TRUE(emulator.feed(redrawn));
    EXPECT_TRUE(showsModel(emulator, cells, true));
    EXPECT_EQ(emulator.cursorColumn(), 3);
}

TEST(TerminalPlatformPty, EscapeWhileTooSmallEndsTheRun) {
    // One column short is enough for the message; 24 rows would do.
    PseudoTerminal pty(79, 24);
    pty.answerCursorRequestWith("\x1b[1;1R");
    TerminalOptions options = ptyOptions();
    options.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun;
    TerminalPlatform platform(pty.slave(), pty.slave(), options);
    ASSERT_TRUE(platform.start());
    platform.present(ScreenCells{}, 1, 1);
    EXPECT_NE(pty.takeOutput().find("Please enlarge the terminal to 80x24 (now 79x24)"), std::string::npos);
    // An ordinary key is dropped as usual; with this option ESC makes the wait itself throw.
    pty.type("g");
    EXPECT_NO_THROW(platform.wait(100));
    pty.type("\x1b");
    // Longer than the wait for the rest of an escape sequence.
    EXPECT_THROW(platform.wait(150), EscapeAtEnlargeMessage);
}

// 80x24 is enough: the screen is drawn in rows 1-24, and nothing is sent
// for row 25 (which would scroll the terminal).
TEST(TerminalPlatformPty, TwentyFourRowsShowRowsOneToTwentyFour) {
    PseudoTerminal pty(80, 24);
    pty.answerCursorRequestWith("\x1b[1;1R");
    TerminalPlatform platform(pty.slave(), pty.slave(), ptyOptions());
    ASSERT_TRUE(platform.start());
    pty.takeOutput();
    ScreenCells cells{};
    cells[23 * kScreenColumns + 79] = Cell{'Z', 0x0E};  // row 24, last column
    cells[24 * kScreenColumns] = Cell{'Q', 0x0E};       // row 25
    // The cursor is in row 24, so no reason remains to address row 25.
    platform.present(cells, 5, 24);
    const std::string shown = pty.takeOutput();
    EXPECT_EQ(shown.find("enlarge"), std::string::npos) << shown;
    EXPECT_NE(shown.find('Z'), std::string::npos);
    EXPECT_EQ(shown.find('Q'), std::string::npos);
    EXPECT_EQ(shown.find("\x1b[25;"), std::string::npos);
}

// The suite's name ends in DeathTest so that GoogleTest runs it ahead of the others, before their
// threads exist. The block runs in a child process: status 3 would mean that start() failed and 4
// that readKey() returned, while death by SIGHUP is the result wanted.
TEST(TerminalPlatformPtyDeathTest, TerminalGoneEndsLikeAHangup) {
    EXPECT_EXIT(
        {
            PtyPair pty;
            TerminalOptions options;
            options.cursorReplyMs = 0;
            TerminalPlatform platform(pty.slave(), pty.slave(), options);
            if (!platform.start()) {
                std::_Exit(3);
            }
            pty.closeMaster();
            platform.readKey();
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
