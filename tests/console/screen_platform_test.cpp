#include "console/screen_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

using namespace orbitrant;

namespace {

// A full screen whose system is a script: each wait for input takes the next
// step (keys typed, or the screen resized), and what the screen is asked to
// do (take, draw, give back, write a problem line) is written in `log`.
class ScriptedScreen final : public ScreenPlatform {
public:
    explicit ScriptedScreen(ScreenSize size, const ScreenOptions& options = {}) : ScreenPlatform(options), size_(size) {}
    ~ScriptedScreen() override { stop(); }

    void type(std::initializer_list<Key> keys) { steps_.push_back(Step{keys, std::nullopt}); }
    void resize(ScreenSize size) { steps_.push_back(Step{{}, size}); }
    std::size_t stepsLeft() const { return steps_.size(); }

    int startColumn() const override { return 1; }
    int startRow() const override { return 1; }
    std::uint8_t startAttribute() const override { return 0x07; }
    void bell() override {}
    void toneOn(int) override {}
    void toneOff() override {}

    bool refuseToStart = false;
    std::vector<std::string> log;

private:
    struct Step {
        std::vector<Key> keys;
        std::optional<ScreenSize> size;
    };

    bool takeScreen() override {
        if (refuseToStart) return false;
        log.push_back("taken");
        return true;
    }
    void giveScreenBack() override { log.push_back("given back"); }
    ScreenSize screenSize() override { return size_; }
    std::optional<ScreenSize> takeResize() override {
        if (!resized_) return std::nullopt;
        resized_ = false;
        return size_;
    }
    void awaitInput(int milliseconds) override {
        if (steps_.empty()) {
            if (milliseconds < 0) {
                // A read that the script does not end: end it, large enough.
                ADD_FAILURE() << "the script ran out while a key was awaited";
                size_ = ScreenSize{};
                resized_ = true;
                keyTyped(keys::escape);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            }
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        for (const Key key : step.keys) keyTyped(key);
        if (step.size) {
            size_ = *step.size;
            resized_ = true;
        }
    }
    void drawCells(const ScreenCells& cells, int column, int row, int rows) override {
        log.push_back("cells '" + std::string(1, static_cast<char>(cells[0].character)) + "' " +
                      std::to_string(rows) + " rows, cursor " + std::to_string(column) + "," + std::to_string(row));
    }
    void drawMessage(const std::vector<std::string>& lines) override {
        std::string entry = "message:";
        for (const std::string& line : lines) entry += " [" + line + "]";
        log.push_back(entry);
    }
    void writeProblemLine(Severity severity, std::string_view line) override {
        log.push_back((severity == Severity::error ? "error: " : severity == Severity::warning ? "warning: " : "info: ") +
                      std::string(line));
    }

    ScreenSize size_;
    bool resized_ = false;
    std::deque<Step> steps_;
};

ScreenCells cellsStartingWith(char c) {
    ScreenCells cells{};
    cells[0].character = static_cast<std::uint8_t>(c);
    return cells;
}

// What the first screen shows on a screen of each size: the cells (as many
// rows of them as fit, never a 26th), or the enlarge message, cut to the
// width, its second line only where there is a second row.
TEST(ScreenPlatform, TheProgramNeedsEightyColumnsAndTwentyFourRows) {
    struct Case {
        ScreenSize size;
        const char* shown;
    };
    const Case cases[] = {
        {{80, 25}, "cells 'A' 25 rows, cursor 3,2"},
        {{80, 24}, "cells 'A' 24 rows, cursor 3,2"},
        {{132, 50}, "cells 'A' 25 rows, cursor 3,2"},
        {{79, 24}, "message: [Please enlarge the terminal to 80x24 (now 79x24).] [ESC ends the program.]"},
        {{80, 23}, "message: [Please enlarge the terminal to 80x24 (now 80x23).] [ESC ends the program.]"},
        {{70, 20}, "message: [Please enlarge the terminal to 80x24 (now 70x20).] [ESC ends the program.]"},
        {{40, 10}, "message: [Please enlarge the terminal to 80x24 (no] [ESC ends the program.]"},
        {{20, 3}, "message: [Please enlarge the t] [ESC ends the program]"},
        {{12, 1}, "message: [Please enlar]"},
    };
    for (const Case& c : cases) {
        ScriptedScreen screen(c.size);
        ASSERT_TRUE(screen.start());
        screen.present(cellsStartingWith('A'), 3, 2);
        EXPECT_EQ(screen.log, (std::vector<std::string>{"taken", c.shown}))
            << c.size.columns << "x" << c.size.rows;
    }
}

// The message names the screen as its system calls it.
TEST(ScreenPlatform, TheEnlargeMessageNamesTheTerminalOrTheConsoleWindow) {
    EXPECT_EQ(enlargeMessage({70, 20}),
              (std::vector<std::string>{"Please enlarge the terminal to 80x24 (now 70x20).", "ESC ends the program."}));
    EXPECT_EQ(enlargeMessage({70, 20}, ScreenKind::consoleWindow),
              (std::vector<std::string>{"Please enlarge the console window to 80x24 (now 70x20).",
                                        "ESC ends the program."}));
}

// The message is drawn once for a size, again for every change of size (or
// a redraw the system asks for at the same size); once the screen is large
// enough the last cells come back without a new present.
TEST(ScreenPlatform, TheMessageFollowsTheSizeUntilTheCellsFit) {
    ScriptedScreen screen({70, 20});
    ASSERT_TRUE(screen.start());
    screen.present(cellsStartingWith('A'), 5, 7);
    screen.present(cellsStartingWith('A'), 5, 7);
    screen.resize({60, 15});
    screen.resize({60, 15});
    screen.resize({100, 30});
    screen.type({'k'});
    EXPECT_EQ(screen.readKey(), Key('k'));
    EXPECT_EQ(screen.log, (std::vector<std::string>{
                              "taken",
                              "message: [Please enlarge the terminal to 80x24 (now 70x20).] [ESC ends the program.]",
                              "message: [Please enlarge the terminal to 80x24 (now 60x15).] [ESC ends the program.]",
                              "message: [Please enlarge the terminal to 80x24 (now 60x15).] [ESC ends the program.]",
                              "cells 'A' 25 rows, cursor 5,7",
                          }));
    // Smaller again: the message, the cells kept for the next enlargement.
    screen.resize({80, 23});
    screen.resize({80, 24});
    screen.type({'j'});
    EXPECT_EQ(screen.readKey(), Key('j'));
    EXPECT_EQ(screen.log.at(5), "message: [Please enlarge the terminal to 80x24 (now 80x23).] [ESC ends the program.]");
    EXPECT_EQ(screen.log.at(6), "cells 'A' 24 rows, cursor 5,7");
    EXPECT_EQ(screen.log.size(), 7u);
}

// Keys typed while the message shows are dropped, an extended key whole, so
// that none acts on a screen the operator could not see; ESC there ends the
// run, each time it is typed, and the keys typed after it go too. Keys typed
// once the screen is large enough are read, ESC as a key like any other.
TEST(ScreenPlatform, KeysTypedWhileTooSmallAreDroppedAndEscEndsTheRun) {
    ScriptedScreen screen({79, 24}, {.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun});
    ASSERT_TRUE(screen.start());
    screen.present(cellsStartingWith('A'), 1, 1);
    screen.type({'g', Key(ExtendedKey::up), keys::escape});
    screen.type({Key(ExtendedKey::f1), keys::escape, 'h'});
    screen.resize({80, 24});
    screen.type({'m', keys::escape});
    EXPECT_THROW(screen.readKey(), EscapeAtEnlargeMessage);
    EXPECT_THROW(screen.readKey(), EscapeAtEnlargeMessage);
    EXPECT_EQ(screen.readKey(), Key('m'));
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(screen.stepsLeft(), 0u);
}

// A pause ends the run the same way.
TEST(ScreenPlatform, EscWhileTooSmallEndsTheRunDuringAPause) {
    ScriptedScreen screen({80, 20}, {.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun});
    ASSERT_TRUE(screen.start());
    screen.present(cellsStartingWith('A'), 1, 1);
    screen.type({'x'});
    EXPECT_NO_THROW(screen.wait(1));
    screen.type({keys::escape});
    EXPECT_THROW(screen.wait(1000), EscapeAtEnlargeMessage);
    EXPECT_EQ(screen.stepsLeft(), 0u);
}

TEST(ScreenPlatform, WithoutAnEndingEscWhileTooSmallIsDroppedLikeAnyKey) {
    ScriptedScreen screen({80, 20});
    ASSERT_TRUE(screen.start());
    screen.present(cellsStartingWith('A'), 1, 1);
    screen.type({keys::escape, 'x'});
    screen.resize({80, 25});
    screen.type({'y'});
    EXPECT_EQ(screen.readKey(), Key('y'));
}

// A wait takes the keys typed meanwhile and keeps them for the reads that
// follow; those still unread when the screen becomes too small go.
TEST(ScreenPlatform, KeysTypedDuringAWaitStayUntilTheScreenIsTooSmall) {
    ScriptedScreen screen({80, 25});
    ASSERT_TRUE(screen.start());
    screen.present(cellsStartingWith('A'), 1, 1);
    screen.type({'q', keys::escape});
    screen.type({'w'});
    screen.wait(30);
    EXPECT_EQ(screen.stepsLeft(), 0u);
    EXPECT_EQ(screen.readKey(), Key('q'));
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(screen.readKey(), Key('w'));

    screen.type({'z'});
    screen.resize({80, 10});
    screen.resize({80, 25});
    screen.type({'v'});
    screen.wait(30);
    EXPECT_EQ(screen.readKey(), Key('v'));
}

// Keys typed while keys are dropped (a wait for the game's lock shows) go,
// an extended key whole; those typed before stay, and those typed after are
// read. ESC typed at the enlarge message meanwhile ends the run at the next
// read if the message still shows, and is dropped if it does not.
TEST(ScreenPlatform, KeysTypedWhileDroppingAreDroppedAndThoseBeforeStay) {
    ScriptedScreen screen({80, 25}, {.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun});
    ASSERT_TRUE(screen.start());
    screen.present(cellsStartingWith('A'), 1, 1);
    screen.type({'a'});
    screen.startDroppingKeys();
    screen.type({'b', Key(ExtendedKey::f1), keys::escape});
    screen.type({'c'});
    screen.stopDroppingKeys();
    EXPECT_EQ(screen.stepsLeft(), 0u);
    screen.type({'d'});
    EXPECT_EQ(screen.readKey(), Key('a'));
    EXPECT_EQ(screen.readKey(), Key('d'));

}

TEST(ScreenPlatform, EscAtTheEnlargeMessageWhileDroppingEndsTheRunIfTheMessageStillShows) {
    ScriptedScreen small({70, 20}, {.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun});
    ASSERT_TRUE(small.start());
    small.present(cellsStartingWith('A'), 1, 1);
    small.startDroppingKeys();
    small.type({keys::escape});
    small.stopDroppingKeys();
    EXPECT_THROW(small.readKey(), EscapeAtEnlargeMessage);

    ScriptedScreen enlarged({70, 20}, {.escapeWhileTooSmall = EscapeWhileTooSmall::endsTheRun});
    ASSERT_TRUE(enlarged.start());
    enlarged.present(cellsStartingWith('A'), 1, 1);
    enlarged.startDroppingKeys();
    enlarged.type({keys::escape});
    enlarged.resize({80, 25});
    enlarged.stopDroppingKeys();
    enlarged.type({'k'});
    EXPECT_EQ(enlarged.readKey(), Key('k'));
}

// Problem lines wait until the screen has been given back, then are written
// in order with their severities, once; also from a screen never taken.
TEST(ScreenPlatform, ProblemLinesAreWrittenAfterTheScreenIsGivenBack) {
    ScriptedScreen screen({80, 25});
    ASSERT_TRUE(screen.start());
    EXPECT_FALSE(screen.start());
    screen.problem(Severity::error, "orbitrant: TWPLAN.DAT: Permission denied");
    screen.problem(Severity::warning, "orbitrant: the game files are busy");
    EXPECT_EQ(screen.log, std::vector<std::string>{"taken"});
    screen.stop();
    screen.stop();
    EXPECT_EQ(screen.log, (std::vector<std::string>{"taken", "given back",
                                                    "error: orbitrant: TWPLAN.DAT: Permission denied",
                                                    "warning: orbitrant: the game files are busy"}));

    ScriptedScreen refused({80, 25});
    refused.refuseToStart = true;
    EXPECT_FALSE(refused.start());
    EXPECT_FALSE(refused.started());
    refused.problem(Severity::error, "orbitrant: no terminal");
    refused.stop();
    EXPECT_EQ(refused.log, std::vector<std::string>{"error: orbitrant: no terminal"});
}

// A screen that is not taken has no keys: a read answers ESC at once.
TEST(ScreenPlatform, AScreenNotTakenAnswersEscWithoutWaiting) {
    ScriptedScreen screen({80, 25});
    screen.type({'a'});
    EXPECT_EQ(screen.readKey(), keys::escape);
    ASSERT_TRUE(screen.start());
    screen.stop();
    EXPECT_EQ(screen.readKey(), keys::escape);
    EXPECT_EQ(screen.stepsLeft(), 1u);
}

}  // namespace
