// The menu screen and its key loop, on the scripted console.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "screens/menu.h"
#include "console/console_stream.h"
#include "support/scripted_platform.h"
#include "rules/random.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

class MenuTest : public ::testing::Test {
protected:
    GameDirectory dir;
    ScriptedConsole scripted;
    ScriptedPlatform& platform = scripted.platform;
    ConsoleStream screen_{scripted.console};
    Random random{1};

    Console& console() { return scripted.console; }
    ConsoleStream& screen() { return screen_; }

    void SetUp() override {
        dir.writeFile("TWPLAN.DAT", planetFileBytes({PlanetRecord{}, makeWanderer("Alpha", 7), makeGamePlanet("Home", 3),
                                                     makeWanderer("Beta", 9), makeWanderer("Gone", 4, 0)}));
        dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    }

    std::string text(int column, int row, std::size_t length) {
        return console().rowText(row, column, column + static_cast<int>(length) - 1);
    }
    std::uint8_t attributeAt(int column, int row) { return console().cell(column, row).attribute; }
};

TEST_F(MenuTest, DrawsTheMenuScreenWithItsTextsColoursAndCount) {
    drawMenuScreen(console(), dir.files());
    const std::string title = "Orbitrant v" ORBITRANT_TEST_VERSION " -- For Version 2 of TW";
    EXPECT_EQ(text(18, 1, title.size()), title);
    EXPECT_EQ(attributeAt(18, 1), 0x09);
    EXPECT_EQ(text(24, 2, 28), "Wandering Planet Maintenance");
    EXPECT_EQ(attributeAt(24, 2), 0x09);
    const char* labels[] = {") Create a Wanderer", ") Create Multiple Wanderers", ") Edit Default Regeneration Stats",
                            ") Edit Regeneration Stats", ") Revive Wanderers", ") Move Wanderers",
                            ") Location Report"};
    for (int i = 0; i < 7; ++i) {
        const int row = 4 + i;
        EXPECT_EQ(console().cell(5, row).character, 'A' + i);
        EXPECT_EQ(attributeAt(5, row), 0x0E);
        EXPECT_EQ(text(6, row, std::string(labels[i]).size()), labels[i]);
        EXPECT_EQ(attributeAt(6, row), 0x05);
    }
    EXPECT_EQ(text(1, 13, 23), "Select ([ESC] to Exit):");
    EXPECT_EQ(attributeAt(1, 13), 0x05);
    EXPECT_EQ(text(1, 15, 24), "Wanderers on file:2     ");
    EXPECT_EQ(attributeAt(1, 15), 0x05);
    EXPECT_EQ(attributeAt(19, 15), 0x0E);
    // The count's box came and went: nothing of it is left on the screen.
    EXPECT_EQ(text(22, 9, 30), std::string(30, ' '));
    EXPECT_EQ(text(17, 11, 35), std::string(35, ' '));
    EXPECT_EQ(text(1, 3, 80), std::string(80, ' '));
}

TEST_F(MenuTest, EscapeEndsTheLoopWithTheCursorAfterThePrompt) {
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    platform.queueKeys({keys::escape});
    runMenuLoop(console(), dir.files(), random, menu);
    EXPECT_EQ(platform.pendingKeys(), 0u);
    EXPECT_EQ(platform.exhaustedReads, 0);
    EXPECT_EQ(console().cursorColumn(), 24);
    EXPECT_EQ(console().cursorRow(), 13);
}

TEST_F(MenuTest, ExtendedKeysAndUnknownKeysDoNothing) {
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    const ScreenCells before = console().cells();
    // F7 and F8 have the scan codes of 'A' and 'B'; Home that of 'G'.
    // F7 and F8 (scan codes 65 and 66, the codes of A and B), Home, F1.
    platform.queueKeys({ExtendedKey::f7, ExtendedKey::f8, ExtendedKey::home, ExtendedKey::f1});
    platform.queueKeys({'x', 'Z', '1', keys::enter, keys::backspace, keys::escape});
    runMenuLoop(console(), dir.files(), random, menu);
    EXPECT_EQ(platform.exhaustedReads, 0);
    EXPECT_TRUE(console().cells() == before);
    EXPECT_TRUE(platform.tones.empty());
    EXPECT_EQ(platform.bells, 0);
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
}

TEST_F(MenuTest, LowerCaseGWritesTheReportAndTheMenuComesBack) {
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    const ScreenCells before = console().cells();
    platform.queueKeys({'g', ' ', keys::escape});
    runMenuLoop(console(), dir.files(), random, menu);
    EXPECT_EQ(platform.exhaustedReads, 0);
    EXPECT_TRUE(dir.exists("KESTRUM.RPT"));
    EXPECT_TRUE(console().cells() == before);
    EXPECT_EQ(console().window(), TextWindow{});
}

TEST_F(MenuTest, ReviveSaysSoRefreshesTheCountAndPutsTheScreenBack) {
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    const ScreenCells before = console().cells();
    EXPECT_EQ(text(1, 15, 20), "Wanderers on file:2 ");
    platform.queueKeys({'e', ' ', keys::escape});
    runMenuLoop(console(), dir.files(), random, menu);
    EXPECT_EQ(platform.exhaustedReads, 0);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 4).active, 1);

    // While the action waited for its key: the box, the message, and the
    // count already redrawn.
    ASSERT_EQ(platform.screensAtKeys.size(), 3u);
    const ScreenCells& waiting = platform.screensAtKeys[1];
    auto at = [&](int column, int row) { return waiting[(row - 1) * kScreenColumns + column - 1]; };
    EXPECT_EQ(at(10, 5).character, 0xC9);
    EXPECT_EQ(at(49, 9).character, 0xBC);
    EXPECT_EQ(at(10, 5).attribute, 0x1F);
    std::string message;
    for (int c = 12; c < 12 + 36; ++c) message += static_cast<char>(at(c, 7).character);
    EXPECT_EQ(message, "Destroyed planets have been revived.");
    EXPECT_EQ(at(12, 7).attribute, 0x1A);
    std::string count;
    for (int c = 1; c <= 19; ++c) count += static_cast<char>(at(c, 15).character);
    EXPECT_EQ(count, "Wanderers on file:3");

    // Afterwards the box is gone and only the count changed.
    EXPECT_EQ(text(1, 15, 20), "Wanderers on file:3 ");
    ScreenCells expected = before;
    expected[14 * kScreenColumns + 18] = console().cell(19, 15);
    EXPECT_TRUE(console().cells() == expected);
}

TEST_F(MenuTest, ReviveWithoutAPlanetFileSaysSoInsteadOfSuccess) {
    std::remove(dir.at("TWPLAN.DAT").c_str());
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    platform.queueKeys({'E', ' ', keys::escape});
    runMenuLoop(console(), dir.files(), random, menu);
    ASSERT_EQ(platform.screensAtKeys.size(), 3u);
    const ScreenCells& waiting = platform.screensAtKeys[1];
    std::string row7;
    for (int c = 11; c <= 48; ++c) row7 += static_cast<char>(waiting[6 * kScreenColumns + c - 1].character);
    EXPECT_EQ(row7.find("revived"), std::string::npos);
    EXPECT_NE(row7.find("TWPLAN.DAT"), std::string::npos);
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
}

// A warning under the count that takes more rows than its own two stays
// whole while an action's box is up, as it stood before the key.
TEST_F(MenuTest, ALongWarningUnderTheCountStaysWholeWhileAnActionRuns) {
    std::remove(dir.at("TWPLAN.DAT").c_str());
    const std::string longName = "/srv/" + std::string(70, 'a') + "/" + std::string(70, 'b') + "/" + std::string(40, 'c');
    const GameFiles named(longName, dir.access(), dir.files().clock());
    const MenuShown menu = drawMenuScreen(console(), named);
    // "TWPLAN.DAT was not found in", then the name on three rows.
    EXPECT_EQ(menu.firstNoticeRow, 20);
    const ScreenCells before = console().cells();
    auto rowOf = [](const ScreenCells& cells, int row) {
        std::string text;
        for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(cells[(row - 1) * kScreenColumns + c - 1].character);
        return text;
    };
    ASSERT_NE(rowOf(before, 19).find("ccc."), std::string::npos);
    platform.queueKeys({'G', ' ', 'F', ' ', keys::escape});
    runMenuLoop(console(), named, random, menu);
    ASSERT_EQ(platform.screensAtKeys.size(), 5u);
    for (std::size_t at : {1u, 3u}) {
        for (int row = 15; row < menu.firstNoticeRow; ++row) {
            EXPECT_EQ(rowOf(platform.screensAtKeys[at], row), rowOf(before, row)) << "key " << at << ", row " << row;
        }
    }
}

TEST_F(MenuTest, EveryActionStartsWithTheWholeScreenAsItsWindow) {
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    // A leaves the creation's window in force until the menu resets it.
    platform.queueKeys({'A', ' ', 'G', ' ', keys::escape});
    runMenuLoop(console(), dir.files(), random, menu);
    EXPECT_EQ(platform.exhaustedReads, 0);
    EXPECT_EQ(console().window(), TextWindow{});
    // The report's box was drawn at its screen position, not inside the
    // creation's window.
    ASSERT_EQ(platform.screensAtKeys.size(), 5u);
    const ScreenCells& report = platform.screensAtKeys[3];
    EXPECT_EQ(report[4 * kScreenColumns + 14].character, 0xC9);  // (15,5)
}

}  // namespace

namespace {

// Every action leaves the menu with the count read again (the game may have
// changed the planets meanwhile), and says what the store did on its own on
// the rows under the count until the next action.
struct ActionCase {
    const char* name;
    std::vector<Key> keys;  // the action's keys, ESC at the menu not included
    int countAfter;         // with a third wanderer planted by the game
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

// `text` cut or filled with blanks to `width` characters.
std::string padded(std::string_view text, std::size_t width) {
    std::string row(width, ' ');
    text.copy(row.data(), std::min(width, text.size()));
    return row;
}

class MenuActionTest : public MenuTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(MenuActionTest, RefreshesTheCountAndSaysWhatTheStoreDidOnItsOwn) {
    // ZORVELIX.DAT of three slots beside a planet file of five: the first
    // store of an action that changes the files rebuilds it.
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(3)));
    const MenuShown menu = drawMenuScreen(console(), dir.files());
    EXPECT_EQ(text(1, 15, 20), "Wanderers on file:2 ");
    // The game plants a wanderer of its own kind meanwhile.
    Bytes planets = dir.readFile("TWPLAN.DAT");
    makeWanderer("Third", 5).encode(planets.data() + 2 * kPlanetFileRecordSize);
    dir.writeFile("TWPLAN.DAT", planets);

    std::vector<Key> keys = GetParam().keys;
    keys.push_back('g');  // the next action: the notice goes
    keys.push_back(' ');
    keys.push_back(keys::escape);
    for (const Key key : keys) platform.queueKey(key);
    runMenuLoop(console(), dir.files(), random, menu);
    EXPECT_EQ(platform.exhaustedReads, 0);

    // At the key that starts the report: the count, and the notice.
    const std::size_t reportKey = GetParam().keys.size();
    ASSERT_GT(platform.screensAtKeys.size(), reportKey);
    const ScreenCells& shown = platform.screensAtKeys[reportKey];
    const auto rowOf = [&](int row, int length) {
        std::string text;
        for (int c = 1; c <= length; ++c) {
            text += static_cast<char>(shown[(row - 1) * kScreenColumns + c - 1].character);
        }
        return text;
    };
    EXPECT_EQ(rowOf(15, 20), "Wanderers on file:" + std::to_string(GetParam().countAfter) + " ");
    EXPECT_EQ(rowOf(18, 79),
              padded("Planet slots changed from 3 to 5: the settings of slots 1 to 2 were kept, new", 79));
    EXPECT_EQ(rowOf(19, 79), padded("slots take the defaults; the old file is in ZORVELIX.BAK.", 79));
    EXPECT_EQ(shown[17 * kScreenColumns].attribute, 0x0F) << "white on black";
    EXPECT_TRUE(dir.exists("ZORVELIX.BAK"));
    // After the report the rows are blank again.
    EXPECT_EQ(text(1, 18, 79), std::string(79, ' '));
    EXPECT_EQ(text(1, 19, 79), std::string(79, ' '));
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuActionTest,
    ::testing::Values(ActionCase{"CreateOne", {'a', ' '}, 4},
                      ActionCase{"CreateBatch", {'b', '0', keys::enter, ' '}, 3},
                      ActionCase{"EditDefaults", {'c', keys::escape}, 3},
                      ActionCase{"EditWanderers", {'d', keys::escape}, 3}, ActionCase{"Revive", {'e', ' '}, 4},
                      ActionCase{"Move", {'f', ' '}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A platform on which the game changes the files just before key `at` is
// read.
class GamePlaysAtKey : public ScriptedPlatform {
public:
    std::size_t at = SIZE_MAX;
    std::function<void()> play;

    Key readKey() override {
        if (reads_++ == at && play) play();
        return ScriptedPlatform::readKey();
    }

private:
    std::size_t reads_ = 0;
};

// The count when the menu comes back is read after the key that closes the
// action's box: a wanderer the game destroyed while the box was shown is no
// longer counted.
struct ClosingKeyCase {
    const char* name;
    std::vector<Key> keys;  // the action's keys; the last one closes its box
    int countInTheBox;      // the revive shows its own count; -1 for none
    int countAfter;
};

void PrintTo(const ClosingKeyCase& c, std::ostream* out) { *out << c.name; }

class CountAfterTheClosingKey : public ::testing::TestWithParam<ClosingKeyCase> {};

TEST_P(CountAfterTheClosingKey, LeavesOutWhatTheGameDestroyedMeanwhile) {
    const ClosingKeyCase& c = GetParam();
    GameDirectory dir;
    dir.writeFile("TWPLAN.DAT", planetFileBytes({PlanetRecord{}, makeWanderer("Alpha", 7), makeGamePlanet("Home", 3),
                                                 makeWanderer("Beta", 9), makeWanderer("Gone", 4, 0)}));
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    GamePlaysAtKey platform;
    Console console;
    console.reset(0x07, 1, 1);
    console.attach(&platform);
    Random random(1);
    const MenuShown menu = drawMenuScreen(console, dir.files());
    EXPECT_EQ(console.rowText(15, 1, 20), "Wanderers on file:2 ");

    platform.at = c.keys.size() - 1;
    platform.play = [&] {
        if (c.countInTheBox >= 0) {
            EXPECT_EQ(console.rowText(15, 1, 20), "Wanderers on file:" + std::to_string(c.countInTheBox) + " ");
        }
        Bytes planets = dir.readFile("TWPLAN.DAT");
        planets[3 * kPlanetFileRecordSize + 123] = 0;  // Beta destroyed
        dir.writeFile("TWPLAN.DAT", planets);
    };
    for (const Key key : c.keys) platform.queueKey(key);
    platform.queueKey(keys::escape);
    runMenuLoop(console, dir.files(), random, menu);
    EXPECT_EQ(platform.exhaustedReads, 0);
    EXPECT_EQ(console.rowText(15, 1, 20), "Wanderers on file:" + std::to_string(c.countAfter) + " ");
    console.attach(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Menu, CountAfterTheClosingKey,
                         ::testing::Values(ClosingKeyCase{"CreateOne", {'a', ' '}, -1, 2},
                                           ClosingKeyCase{"Revive", {'e', ' '}, 3, 2},
                                           ClosingKeyCase{"Move", {'f', ' '}, -1, 1},
                                           ClosingKeyCase{"Report", {'g', ' '}, -1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Record journals left for the operator, said under the count at the start
// (here directories under journals' names, which are never used): as many
// whole notices as rows 18 to 24 hold, what the store did on its own first,
// and when not all fit, a last row that says how many more there are and
// where they are all listed. No row ends in the middle of a notice.
struct NoticeRowsCase {
    const char* name;
    int journals;
    bool rebuilt;  // ZORVELIX.DAT is rebuilt as well
    int journalsShown;
    const char* lastRow;  // row 24; "" when it stays blank
};

void PrintTo(const NoticeRowsCase& c, std::ostream* out) { *out << c.name; }

class MenuNoticeRows : public MenuTest, public ::testing::WithParamInterface<NoticeRowsCase> {};

TEST_P(MenuNoticeRows, ShowWholeNoticesAndSayHowManyMore) {
    const NoticeRowsCase& c = GetParam();
    for (int i = 0; i < c.journals; ++i) {
        ASSERT_EQ(::mkdir(dir.at("ORBITRANT.0123456789ABCDE" + std::to_string(i) + ".JNL").c_str(), 0700), 0);
    }
    if (c.rebuilt) dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(3)));
    drawMenuScreen(console(), dir.files());
    std::vector<std::string> expected;
    if (c.rebuilt) {
        expected.push_back("Planet slots changed from 3 to 5: the settings of slots 1 to 2 were kept, new");
        expected.push_back("slots take the defaults; the old file is in ZORVELIX.BAK.");
    }
    for (int i = 0; i < c.journalsShown; ++i) {
        expected.push_back("ORBITRANT.0123456789ABCDE" + std::to_string(i) +
                           ".JNL: not a regular file; not used as a record");
        expected.push_back("journal, left where it is (see the README).");
    }
    expected.resize(6);
    expected.push_back(c.lastRow);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text(1, 18 + static_cast<int>(i), 80), padded(expected[i], 80)) << "row " << 18 + i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuNoticeRows,
    ::testing::Values(NoticeRowsCase{"None", 0, false, 0, ""}, NoticeRowsCase{"OneJournal", 1, false, 1, ""},
                      NoticeRowsCase{"ThreeJournalsFit", 3, false, 3, ""},
                      NoticeRowsCase{"FourJournals", 4, false, 3,
                                     "1 more record journal left where it is; the nightly log lists them all."},
                      NoticeRowsCase{"SixJournals", 6, false, 3,
                                     "3 more record journals left where they are; the nightly log lists them all."},
                      NoticeRowsCase{"ARebuildAndTwoJournalsFit", 2, true, 2, ""},
                      NoticeRowsCase{"ARebuildAndFourJournals", 4, true, 2,
                                     "2 more record journals left where they are; the nightly log lists them all."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
