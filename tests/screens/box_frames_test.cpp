// Every text of every box stays inside its frame, whole and a blank away
// from it: the boxes of every operation and of the count, with the longest
// texts they show (a full planet file, a missing one, the game's lock held
// past the wait, a wait for it that is shown and then taken away, files that
// cannot be opened, prepared, locked, read or written, for the longest
// reason the system gives and the usual ones), on every screen shown, none
// of which uses the 25th row.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_stack.h"
#include "operation_catalogue.h"
#include "screens/location_report.h"
#include "screens/operation_box.h"
#include "support/fake_clock.h"
#include "support/faulty_file_access.h"
#include "support/game_dir.h"

using namespace orbitrant;
using namespace orbitrant::operation_catalogue;

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kTopLeft = 0xC9;
constexpr std::uint8_t kTopRight = 0xBB;
constexpr std::uint8_t kBottomLeft = 0xC8;
constexpr std::uint8_t kBottomRight = 0xBC;
constexpr std::uint8_t kHorizontal = 0xCD;
constexpr std::uint8_t kVertical = 0xBA;

std::string rowText(const ScreenCells& cells, int row) {
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
        text.push_back(static_cast<char>(cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)].character));
    }
    return text;
}

// Where a frame is broken: a cell between two parts of a side of a frame
// that is not that side's line, as a text that runs over the frame leaves
// it. Empty when every frame on the screen is whole.
std::string brokenFrame(const ScreenCells& cells) {
    const auto at = [&](int column, int row) {
        return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)].character;
    };
    const auto where = [&](int column, int row) {
        return "column " + std::to_string(column) + ", row " + std::to_string(row) + ": " + rowText(cells, row);
    };
    for (int row = 2; row < kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const std::uint8_t above = at(column, row - 1);
            const std::uint8_t below = at(column, row + 1);
            const bool sideAbove = above == kTopLeft || above == kTopRight || above == kVertical;
            const bool sideBelow = below == kBottomLeft || below == kBottomRight || below == kVertical;
            if (sideAbove && sideBelow && at(column, row) != kVertical) return where(column, row);
        }
    }
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 2; column < kScreenColumns; ++column) {
            const std::uint8_t left = at(column - 1, row);
            const std::uint8_t right = at(column + 1, row);
            const bool edgeLeft = left == kTopLeft || left == kBottomLeft || left == kHorizontal;
            const bool edgeRight = right == kTopRight || right == kBottomRight || right == kHorizontal;
            if (edgeLeft && edgeRight && at(column, row) != kHorizontal) return where(column, row);
        }
    }
    return "";
}

bool shows(const ScreenCells& cells, const std::string& text) {
    for (int row = 1; row <= kScreenRows; ++row) {
        if (rowText(cells, row).find(text) != std::string::npos) return true;
    }
    return false;
}

bool isFrame(std::uint8_t c) {
    return c == kTopLeft || c == kTopRight || c == kBottomLeft || c == kBottomRight || c == kHorizontal ||
           c == kVertical;
}

// Where a text touches a frame from inside its box: the cell inside a side
// (found as a left or a right side by the corner above it) that is neither
// blank nor a frame. Empty when every text keeps its margin.
std::string textAtAFrame(const ScreenCells& cells) {
    const auto at = [&](int column, int row) {
        return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)].character;
    };
    for (int row = 2; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (at(column, row) != kVertical) continue;
            int top = row - 1;
            while (top > 1 && at(column, top) == kVertical) --top;
            const std::uint8_t corner = at(column, top);
            const int inside = corner == kTopLeft ? column + 1 : corner == kTopRight ? column - 1 : 0;
            if (inside < 1 || inside > kScreenColumns) continue;
            const std::uint8_t next = at(inside, row);
            if (next != ' ' && !isFrame(next)) {
                return "column " + std::to_string(inside) + ", row " + std::to_string(row) + ": " + rowText(cells, row);
            }
        }
    }
    return "";
}

// The screen's text as one line: frames as blanks, each row's text trimmed,
// the rows joined by a blank and every run of blanks made one, so that a
// text cut into rows at blanks reads as it was written.
std::string joinedText(const ScreenCells& cells) {
    std::string joined;
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string line = rowText(cells, row);
        for (char& c : line) {
            if (isFrame(static_cast<std::uint8_t>(c))) c = ' ';
        }
        joined += ' ' + line;
    }
    std::string collapsed;
    for (const char c : joined) {
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
        collapsed.push_back(c);
    }
    return collapsed;
}

TEST(BoxFrames, TheCheckFindsATextOverAFrame) {
    Console console;
    console.reset(0x07, 1, 1);
    ScreenStack stack(console);
    stack.drawBox(15, 5, 50, 10);
    EXPECT_EQ(brokenFrame(console.cells()), "");
    stack.widenBox(15, 5, 10, 50, 60);
    EXPECT_EQ(brokenFrame(console.cells()), "") << "a widened box is whole";
    console.moveCursor(17, 8);
    console.write(std::string(58, 'x'));
    EXPECT_NE(brokenFrame(console.cells()), "");
}

// A problem too long for the screen's width (a report linked into a folder
// with a long name) is cut into rows inside its box, which grows for them;
// its last line stays inside too.
TEST(BoxFrames, AProblemWiderThanTheScreenIsCutIntoRowsInsideTheBox) {
    Console console;
    console.reset(0x07, 1, 1);
    ScreenStack stack(console);
    const std::string folder = "/srv/bbs/published/reports-of-tw2";
    const std::string problem = "Cannot write " + folder + "/KESTRUM.*.TMP: Permission denied.";
    {
        OperationBox box(stack, "Creating file: KESTRUM.RPT");
        box.showProblem(problem);
        box.endAfterProblem(BoxEnd::noWait);
        const ScreenCells& cells = console.cells();
        EXPECT_EQ(brokenFrame(cells), "");
        std::string shown;
        for (int row = 7; row <= 9; ++row) shown += rowText(cells, row).substr(16, 62) + " ";
        for (const std::string& word : std::vector<std::string>{"Cannot", "write", folder + "/KESTRUM.*.TMP:", "Permission", "denied."}) {
            EXPECT_NE(shown.find(word), std::string::npos) << word << " in " << shown;
        }
        // The bottom frame under the rows of the problem.
        EXPECT_EQ(cells[static_cast<std::size_t>(9 * kScreenColumns + 14)].character, kBottomLeft)
            << rowText(cells, 10);
    }
    while (stack.depth() > 0) stack.pop();
    EXPECT_EQ(brokenFrame(console.cells()), "") << "the screen under the box came back";
}

// The game's files as a situation leaves them, and how the game holds its
// lock on TWPLAN.DAT meanwhile.
enum class GameLock {
    none,
    heldAllAlong,  // past every wait: each operation says busy
    heldAWhile,    // given back after 2.5 seconds: the wait is shown, then the work done
};

// A call of the game's files that fails, every time: the operation, the
// file whose name holds `file`, the failure's kind and the system's code.
struct Fault {
    FileOperation operation;
    const char* file;
    FailureKind kind;
    int code;
};

struct Situation {
    const char* name;
    std::function<void(const GameDirectory&)> lay;
    GameLock lock;
    std::optional<Fault> fault = std::nullopt;
    // The system's reason that the fault gives: wherever a screen shows its
    // beginning, it shows it whole.
    const char* reason = "";
};

void PrintTo(const Situation& s, std::ostream* out) { *out << s.name; }

void usualGame(const GameDirectory& dir) {
    std::vector<PlanetRecord> planets(12);
    planets[1] = makeGamePlanet("Terra", 1);
    planets[2] = makeWanderer("Alpha", 2);
    planets[3] = makeWanderer("Beta", 3);
    planets[4] = makeWanderer("Gone", 4, 0);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    dir.writeText("NAMES.TXT", "Nova\nVega\nRigel\n");
}

// No slot free: the single creation's longest message, the batch's end.
void fullGame(const GameDirectory& dir) {
    std::vector<PlanetRecord> planets(6, makeGamePlanet("Taken", 1));
    planets[2] = makeWanderer("Alpha", 2);
    planets[3] = makeWanderer("Beta", 3);
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    dir.writeText("NAMES.TXT", "Nova\nVega\nRigel\n");
}

void noPlanetFile(const GameDirectory& dir) {
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    dir.writeText("NAMES.TXT", "Nova\n");
}

// The longest reason of the systemReason() table.
constexpr const char* kLongestReason = "Invalid or incomplete multibyte or wide character";

const Situation kSituations[] = {
    {"Usual", usualGame, GameLock::none},
    {"FullPlanetFile", fullGame, GameLock::none},
    {"NoPlanetFile", noPlanetFile, GameLock::none},
    {"LockHeldAllAlong", usualGame, GameLock::heldAllAlong},
    {"LockHeldAWhile", usualGame, GameLock::heldAWhile},
    {"RegenFileOnAReadOnlyFileSystem", usualGame, GameLock::none, Fault{FileOperation::open, "ZORVELIX", FailureKind::readOnly, EROFS},
     "Read-only file system"},
    {"RegenFileNotToBePreparedForTheLongestReason", usualGame, GameLock::none,
     Fault{FileOperation::open, "ZORVELIX", FailureKind::other, EILSEQ}, kLongestReason},
    {"PlanetFileWithPermissionDenied", usualGame, GameLock::none, Fault{FileOperation::open, "TWPLAN", FailureKind::permission, EACCES},
     "Permission denied"},
    {"PlanetFileNotToBeOpenedForTheLongestReason", usualGame, GameLock::none,
     Fault{FileOperation::open, "TWPLAN", FailureKind::other, EILSEQ}, kLongestReason},
    {"LockCallsFailForTheLongestReason", usualGame, GameLock::none, Fault{FileOperation::lock, "", FailureKind::other, EILSEQ},
     kLongestReason},
    {"ReadsFailForTheLongestReason", usualGame, GameLock::none, Fault{FileOperation::readAt, "", FailureKind::other, EILSEQ},
     kLongestReason},
    {"WritesFailForTheLongestReason", usualGame, GameLock::none, Fault{FileOperation::writeRecords, "", FailureKind::other, EILSEQ},
     kLongestReason},
    {"ReportNotToBeWrittenForTheLongestReason", usualGame, GameLock::none,
     Fault{FileOperation::open, "KESTRUM", FailureKind::other, EILSEQ}, kLongestReason},
    {"ListFileNotToBeOpenedForTheLongestReason", usualGame, GameLock::none,
     Fault{FileOperation::open, "NAMES", FailureKind::other, EILSEQ}, kLongestReason},
};

const Operation kCount{"Count", [](ScriptedPlatform&) {},
                       [](Console& console, const orbitrant::GameFiles& game, Random&) {
                           return static_cast<int>(showWandererCount(console, game).count);
                       },
                       "", false, Operation::Form::silentReport, false, true};

constexpr const char* kWaiting = "Waiting for the game: TWPLAN.DAT locked (";

class BoxFrames : public ::testing::TestWithParam<Situation> {};

TEST_P(BoxFrames, EveryTextStaysInsideItsFrame) {
    const Situation& situation = GetParam();
    std::vector<const Operation*> operations = allOperations();
    operations.push_back(&kCount);
    for (const Operation* operation : operations) {
        SCOPED_TRACE(operation->name);
        GameDirectory dir;
        situation.lay(dir);
        // The game's lock, from a file description of its own; the time of
        // the operation's waits passes on a clock of the test's.
        FileAccess& game = dir.access();
        FileHandle held = kNoFile;
        if (situation.lock != GameLock::none) {
            const FileResult<FileHandle> opened = game.open("TWPLAN.DAT", OpenMode::readWrite);
            ASSERT_TRUE(opened);
            held = *opened;
            ASSERT_TRUE(game.tryLock(held, LockKind::exclusive, ByteRange::wholeFile()));
        }
        FakeClock clock;
        clock.onPause = [&](int) {
            if (situation.lock == GameLock::heldAWhile && held != kNoFile && clock.elapsed() >= 2500ms) {
                (void)game.close(held);
                held = kNoFile;
            }
        };
        FaultyFileAccess faulty(game);
        if (situation.fault) {
            faulty.failCall(situation.fault->operation, 0, situation.fault->file, situation.fault->kind,
                            situation.fault->code);
        }
        const RunResult result = runOperation(dir, *operation, GameFiles(dir.path(), faulty, clock));
        if (held != kNoFile) (void)game.close(held);

        std::vector<ScreenCells> screens = result.screens;
        screens.insert(screens.end(), result.screensShown.begin(), result.screensShown.end());
        const std::string reasonBegins = std::string(situation.reason).substr(0, 16);
        for (const ScreenCells& cells : screens) {
            const std::string broken = brokenFrame(cells);
            ASSERT_EQ(broken, "") << "a frame is broken";
            ASSERT_EQ(textAtAFrame(cells), "") << "a text has no margin";
            ASSERT_EQ(rowText(cells, kScreenRows), std::string(kScreenColumns, ' ')) << "row 25 is used";
            if (!reasonBegins.empty() && joinedText(cells).find(reasonBegins) != std::string::npos) {
                ASSERT_NE(joinedText(cells).find(situation.reason), std::string::npos)
                    << "the reason is cut: " << joinedText(cells);
            }
        }
        bool waitShown = false;
        for (const ScreenCells& cells : result.screensShown) waitShown = waitShown || shows(cells, kWaiting);
        EXPECT_EQ(waitShown, situation.lock != GameLock::none);
        // Gone before anything else is asked or said.
        for (const ScreenCells& cells : result.screens) EXPECT_FALSE(shows(cells, kWaiting));
        if (situation.lock == GameLock::heldAllAlong && operation->form == Operation::Form::interactive) {
            EXPECT_TRUE(anyScreenShows(result, "busy")) << "the busy message replaces the wait";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, BoxFrames, ::testing::ValuesIn(kSituations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
