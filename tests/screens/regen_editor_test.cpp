/*
 * Drives the regeneration editor with queued keys and checks what it draws, sounds and writes. A
 * typical test writes a planet file and a regeneration file, queues its keys, runs the editor in
 * one of two modes until it ends, and then examines the recorded shots and the files. Shot n is
 * the screen as key n, counted from 0, was about to be read, so what a key does shows in the shot
 * after it. A planet and its regeneration record share a slot number: the three usual wanderers
 * sit in slots 4, 9 and 12, and slot 0 holds the defaults.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "screens/regen_editor.h"
#include "tests/screens/editor_fixture.h"

using namespace orbitrant;

namespace {

constexpr Key kEsc = keys::escape;
constexpr Key kEnter = keys::enter;

// Screen rows of the form's fields: window rows 4 to 13.
int fieldRow(char key) { return formRow(4 + (key - 'A')); }
// Reads window columns 18 to 27. The expected text must fill all ten, blanks included, which is
// how a digit left over from an earlier value is caught. Field H is compared over seven columns
// instead and field A over three.
std::string valueText(const Shot& shot, char key) { return shot.text(formColumn(18), fieldRow(key), 10); }
std::string ordinalText(const Shot& shot) { return shot.text(formColumn(14), formRow(1), 4); }
// Thirty columns hold the usual names, but a name may run to 41 characters, so the long-name test
// reads this row itself.
std::string nameText(const Shot& shot) { return shot.text(formColumn(8), formRow(2), 30); }

std::string padded(const std::string& text, std::size_t width) {
    std::string out = text;
    // Besides adding blanks, resize would cut a text longer than the width, so a width below the
    // text's length would quietly weaken the comparison.
    out.resize(width, ' ');
    return out;
}

// ---------------------------------------------------------------- layout

struct FormText {
    int column;  // window coordinates
    int row;
    const char* text;
    int colour;
};

const std::vector<FormText> kLabelTexts = {
    {2, 4, "A)      Revive:", colours::lightGreen},  {2, 5, "B) Commodities:", colours::lightGreen},
    {2, 6, "C)         Ore:", colours::lightGreen},  {2, 7, "D)         Org:", colours::lightGreen},
    {2, 8, "E)         Equ:", colours::lightGreen},  {2, 9, "F)   Colonists:", colours::lightGreen},
    {2, 10, "G)    Fighters:", colours::lightGreen}, {2, 11, "H)    Fighters:", colours::lightGreen},
    {2, 12, "I)     Credits:", colours::lightGreen}, {2, 13, "J)  Credit Amt:", colours::lightGreen},
    {2, 15, "Select:", colours::lightGreen},
};

// These belong to the wanderer form alone. The keys stand in light red and their meanings in light
// green from column 35, so each half of a legend line needs an entry of its own.
const std::vector<FormText> kWandererTexts = {
    {2, 1, "Wanderer #:", colours::lightGreen},    {2, 2, "Name:", colours::lightGreen},
    {32, 4, "+", colours::lightRed},               {32, 5, "-", colours::lightRed},
    {31, 6, "F1", colours::lightRed},              {30, 7, "DEL", colours::lightRed},
    {35, 4, "Next Wanderer", colours::lightGreen}, {35, 5, "Prev Wanderer", colours::lightGreen},
    {35, 6, "Help", colours::lightGreen},          {35, 7, "Delete Planet", colours::lightGreen},
};

// Compares each text as a whole and then the colour of each of its cells, blanks within the text
// included, so right letters in a wrong colour still fail. The text is printed with a colour
// failure because the loop would otherwise not tell which label it was.
void expectTexts(const Shot& shot, const std::vector<FormText>& texts) {
    for (const FormText& t : texts) {
        const std::string text = t.text;
        EXPECT_EQ(shot.text(formColumn(t.column), formRow(t.row), static_cast<int>(text.size())), text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(shot.at(formColumn(t.column) + static_cast<int>(i), formRow(t.row)).attribute,
                      onBlue(t.colour))
                << text;
        }
    }
}

TEST_F(EditorTest, WandererFormShowsLabelsLegendValuesAndFrame) {
    writeGame(threeWanderers(), distinctRegens(14));
    // No key is queued here. The first shot is taken when the editor asks for its first key, so it
    // shows the untouched form whatever the platform answers then.
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);
    ASSERT_GE(platform.keyShots.size(), 1u);
    const Shot& shot = platform.keyShots[0];

    expectTexts(shot, kLabelTexts);
    expectTexts(shot, kWandererTexts);
    EXPECT_EQ(shot.at(15, 5).character, 0xC9);
    EXPECT_EQ(shot.at(64, 5).character, 0xBB);
    EXPECT_EQ(shot.at(15, 21).character, 0xC8);
    EXPECT_EQ(shot.at(64, 21).character, 0xBC);
    EXPECT_EQ(shot.at(15, 5).attribute, onBlue(colours::white));
    // The window begins at screen column 16 and row 6, so window column n is screen column 15 + n
    // and window row n is screen row 5 + n: field values start at column 33, and row 14 is screen
    // row 19. The frame's left and top edges lie just outside the window, its right and bottom
    // edges on the window's last column and row.
    EXPECT_EQ(shot.window, (TextWindow{16, 6, 64, 21}));
    // "Select:" fills window columns 2 to 8, so the cursor waits in column 9, where the chosen
    // letter is echoed.
    EXPECT_EQ(shot.column, formColumn(9));
    EXPECT_EQ(shot.row, formRow(15));

    // Slot 4: revive 0, commodities 1, ore 1004 ... fighters 4.
    EXPECT_EQ(ordinalText(shot), "1   ");
    EXPECT_EQ(nameText(shot), padded("Alpha", 30));
    EXPECT_EQ(shot.text(formColumn(18), fieldRow('A'), 3), "No ");
    EXPECT_EQ(valueText(shot, 'B'), "Fixed     ");
    EXPECT_EQ(valueText(shot, 'C'), padded("1004", 10));
    EXPECT_EQ(valueText(shot, 'D'), padded("2004", 10));
    EXPECT_EQ(valueText(shot, 'E'), padded("3004", 10));
    EXPECT_EQ(valueText(shot, 'F'), padded("404", 10));
    EXPECT_EQ(valueText(shot, 'G'), "Cumulative");
    EXPECT_EQ(shot.text(formColumn(18), fieldRow('H'), 7), padded("4", 7));
    EXPECT_EQ(valueText(shot, 'I'), "Fixed     ");
    EXPECT_EQ(valueText(shot, 'J'), padded("50004", 10));
    EXPECT_EQ(shot.at(formColumn(18), fieldRow('C')).attribute, onBlue(colours::yellow));
}

TEST_F(EditorTest, DefaultFormHasHeadingAndNoLegend) {
    writeGame(threeWanderers(), distinctRegens(14));
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);
    ASSERT_GE(platform.keyShots.size(), 1u);
    const Shot& shot = platform.keyShots[0];

    expectTexts(shot, kLabelTexts);
    expectTexts(shot, {{2, 2, "Default Regeneration Setup", colours::lightGreen}});
    // Both blank checks end at window column 48, the last one inside the frame: 47 columns from 2,
    // and 20 columns from 29. The wanderer form would show its number line and the first legend
    // entry there.
    EXPECT_EQ(shot.text(formColumn(2), formRow(1), 47), std::string(47, ' '));
    EXPECT_EQ(shot.text(formColumn(29), formRow(4), 20), std::string(20, ' '));
    EXPECT_EQ(valueText(shot, 'C'), padded("1000", 10));
}

TEST_F(EditorTest, LeavingPutsBackTheScreenUnderTheForm) {
    writeGame(threeWanderers(), distinctRegens(14));
    // The cells must be copied before the run, since the editor draws on this same console.
    const ScreenCells before = console().cells();
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);
    EXPECT_EQ(console().cells(), before);
}

// ---------------------------------------------------------------- stepping

TEST_F(EditorTest, StepsThroughWanderersAndBeepsAtBothEnds) {
    writeGame(threeWanderers(), distinctRegens(14));
    // Five keys and ESC make six reads, hence the six rows expected below. The first "-" and the
    // third "+" have nowhere to go, so the same wanderer is shown twice running at those two
    // points.
    platform.queueText("-+++-");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);

    struct Expected {
        const char* ordinal;
        const char* name;
        const char* ore;
    };
    const Expected expected[] = {
        {"1   ", "Alpha", "1004"},  // first shown
        {"1   ", "Alpha", "1004"},  // "-" before the first: beep, stays
        {"2   ", "Beta", "1009"},   {"3   ", "Gamma", "1012"},
        {"3   ", "Gamma", "1012"},  // "+" past the last: beep, stays
        {"2   ", "Beta", "1009"},
    };
    ASSERT_EQ(platform.keyShots.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ordinalText(platform.keyShots[i]), expected[i].ordinal);
        EXPECT_EQ(nameText(platform.keyShots[i]), padded(expected[i].name, 30));
        EXPECT_EQ(valueText(platform.keyShots[i], 'C'), padded(expected[i].ore, 10));
    }
    // A beep is recorded as two tones, 250 Hz and then 0, with a wait of 100 between them. Two
    // refused steps therefore give four tones and two waits, and the three steps that succeed add
    // nothing.
    ASSERT_EQ(platform.tones.size(), 4u);
    EXPECT_EQ(platform.tones[0].hertz, 250);
    EXPECT_EQ(platform.tones[1].hertz, 0);
    EXPECT_EQ(platform.tones[2].hertz, 250);
    EXPECT_EQ(platform.tones[3].hertz, 0);
    EXPECT_EQ(platform.waits, (std::vector<int>{100, 100}));
}

TEST_F(EditorTest, SteppingToSmallerValuesLeavesNoDigitsBehind) {
    std::vector<RegenRecord> regens = distinctRegens(14);
    // Slot 4 gets wide values and slot 9, the next wanderer, one-digit ones. Stepping from 100000
    // to 5 must blank five columns, or the field would read 500000.
    regens[4].oreAmount = 100000;
    regens[4].fighterAmount = -32768;
    // This is one below the smallest amount that can be typed. A record in the file may hold such
    // a value all the same, and the form has to show it.
    regens[4].creditAmount = -1000000000;
    regens[9].oreAmount = 5;
    regens[9].fighterAmount = 7;
    regens[9].creditAmount = 3;
    std::vector<PlanetRecord> planets = threeWanderers();
    // The name is exactly 30 characters long, so it fills the whole stretch that nameText reads
    // and "Beta" then has 26 characters to clear.
    planets[4].setName("A name of thirty characters ok", true);
    writeGame(planets, regens);
    platform.queueText("+");
    platform.queueKeys({kEsc});
    runEditor(EditorMode::perWanderer);

    ASSERT_EQ(platform.keyShots.size(), 2u);
    EXPECT_EQ(nameText(platform.keyShots[0]), "A name of thirty characters ok");
    EXPECT_EQ(valueText(platform.keyShots[0], 'C'), padded("100000", 10));
    EXPECT_EQ(valueText(platform.keyShots[1], 'C'), padded("5", 10));
    EXPECT_EQ(platform.keyShots[1].text(formColumn(18), fieldRow('H'), 7), padded("7", 7));
    EXPECT_EQ(valueText(platform.keyShots[1], 'J'), padded("3", 10));
    EXPECT_EQ(nameText(platform.keyShots[1]), padded("Beta", 30));
}

TEST_F(EditorTest, OrdinalLosesItsSecondDigitCleanly) {
    std::vector<PlanetRecord> planets;
    // The game planet takes slot 0, so wanderer i sits in slot i and the shown number equals the
    // slot here. In the three-wanderer game the two differ.
    planets.push_back(makeGamePlanet("Home", 1));
    for (int i = 1; i <= 10; ++i) {
        planets.push_back(makeWanderer("W" + std::to_string(i), static_cast<std::int16_t>(i)));
    }
    writeGame(planets, distinctRegens(planets.size()));
    // Nine steps lead from wanderer 1 to wanderer 10, seen in shot 9. The last "-" goes back to 9,
    // and a 0 left standing would make it read "90".
    platform.queueText("+++++++++-");
    platform.queueKeys({kEsc});
    runEditor(EditorMode::perWanderer);
    ASSERT_EQ(platform.keyShots.size(), 11u);
    EXPECT_EQ(ordinalText(platform.keyShots[9]), "10  ");
    EXPECT_EQ(ordinalText(platform.keyShots[10]), "9   ");
}

// ---------------------------------------------------------------- deletion

struct DeletionCase {
    // The title also becomes part of the test's name, where GoogleTest takes letters, digits and
    // underscores but no blanks, and it must differ from the other titles in the suite.
    const char* title;
    const char* stepsBefore;  // "+" keys before DEL
    const char* nameAfter;
    // The place in the list after the deletion, not the slot. Deleting the first or the middle
    // wanderer moves the next one into the same place, while deleting the last steps back to the
    // one before: from 3 to 2.
    const char* ordinalAfter;
    std::size_t deletedSlot;
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the namespace
// of DeletionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DeletionCase& c, std::ostream* out) { *out << c.title; }

class DeletionTest : public EditorTest, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(DeletionTest, ShowsTheRightWandererAfterwards) {
    const DeletionCase& c = GetParam();
    writeGame(threeWanderers(), distinctRegens(14));
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    platform.queueText(c.stepsBefore);
    platform.queueKey(ExtendedKey::deleteKey);
    platform.queueText("y");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);

    const std::size_t steps = std::string(c.stepsBefore).size();
    ASSERT_EQ(platform.keyShots.size(), steps + 3);  // steps, Delete, y, ESC
    // Shot "steps" is the form as Delete is about to be read, the next one shows the question, and
    // the one after that is the form when ESC is read, with the deletion done.
    const Shot& before = platform.keyShots[steps];
    const Shot& after = platform.keyShots[steps + 2];
    EXPECT_EQ(nameText(after), padded(c.nameAfter, 30));
    EXPECT_EQ(ordinalText(after), c.ordinalAfter);

    // The small box with its message, shown during the pause.
    ASSERT_EQ(platform.waits, (std::vector<int>{1000}));
    const Shot& box = platform.waitShots[0];
    EXPECT_EQ(box.at(18, 8).character, 0xC9);
    EXPECT_EQ(box.at(42, 8).character, 0xBB);
    EXPECT_EQ(box.at(18, 10).character, 0xC8);
    EXPECT_EQ(box.at(42, 10).character, 0xBC);
    EXPECT_EQ(box.at(18, 8).attribute, onBlue(colours::white));
    EXPECT_EQ(box.text(20, 9, 15), "Planet deleted.");
    EXPECT_EQ(box.at(20, 9).attribute, onBlue(colours::lightRed));
    EXPECT_TRUE(platform.tones.empty());

    // The box is gone: outside the value columns the rectangle is as before.
    for (int row = 8; row <= 11; ++row) {
        for (int column = 18; column <= 43; ++column) {
            // Screen row 9 is window row 4, the first field. Its value columns and those below are
            // skipped because another wanderer's values now stand there, while the labels around
            // them must have come back cell for cell.
            if (row >= 9 && column >= formColumn(18) && column <= formColumn(27)) {
                continue;
            }
            EXPECT_EQ(after.at(column, row), before.at(column, row)) << column << "," << row;
        }
    }
    EXPECT_EQ(after.column, before.column);
    EXPECT_EQ(after.row, before.row);

    const Bytes planetsAfter = dir.readFile("TWPLAN.DAT");
    // A deleted planet keeps its record: it becomes inactive and loses the marker, and the file
    // stays the same size. Removing the record would shift later planets away from the
    // regeneration records that share their slots.
    EXPECT_EQ(planetAt(planetsAfter, c.deletedSlot).active, 0);
    EXPECT_FALSE(carriesMarker(planetAt(planetsAfter, c.deletedSlot)));
    EXPECT_EQ(planetsAfter.size(), planetsBefore.size());
}

INSTANTIATE_TEST_SUITE_P(Editor, DeletionTest,
                         ::testing::Values(DeletionCase{"first", "", "Beta", "1   ", 4},
                                           DeletionCase{"middle", "+", "Gamma", "2   ", 9},
                                           DeletionCase{"last", "++", "Beta", "2   ", 12}),
                         [](const ::testing::TestParamInfo<DeletionCase>& info) { return info.param.title; });

TEST_F(EditorTest, DeletingTheOnlyWandererEndsTheEditorAndWritesTwoBytes) {
    // Solo is in slot 2. Ghost is built like a wanderer but inactive, so it must not be offered
    // once Solo is gone.
    std::vector<PlanetRecord> planets = {makeGamePlanet("Home", 1), makeGamePlanet("Rock", 2),
                                         makeWanderer("Solo", 3), makeWanderer("Ghost", 4, 0)};
    planets[2].creatorText[30] = 0x5A;  // bytes after the marker stay as they are
    const std::vector<RegenRecord> regens = distinctRegens(4);
    writeGame(planets, regens);
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");

    // No ESC is queued. The editor has to end by itself once no wanderer is left, and the check on
    // exhausted reads below proves that it asked for no further key.
    platform.queueKey(ExtendedKey::deleteKey);
    platform.queueText("Y");
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);
    EXPECT_EQ(platform.pendingKeys(), 0u);
    EXPECT_EQ(platform.exhaustedReads, 0);

    Bytes expected = planetsBefore;
    // Comparing the whole file shows that these two bytes of slot 2 are the only ones changed,
    // among them the 0x5A set above. Offset 42, just before the first of them, must still hold 11.
    expected[2 * kPlanetFileRecordSize + 43] = 0;
    expected[2 * kPlanetFileRecordSize + 123] = 0;
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), expected);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT")[2 * kPlanetFileRecordSize + 42], 11);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
}

// DEL asks "Delete <name>? (y/N)" on the message row; only Y deletes.
struct DeleteAnswerCase {
    const char* name;
    // A function that queues the answer, since an answer may be text, a control key or an extended
    // key. The lambdas in the table capture nothing, which is what lets them convert to this plain
    // pointer.
    void (*answer)(RecordingPlatform&);
    bool deletes;
};

void PrintTo(const DeleteAnswerCase& c, std::ostream* out) { *out << c.name; }

class DeleteQuestionTest : public EditorTest, public ::testing::WithParamInterface<DeleteAnswerCase> {};

TEST_P(DeleteQuestionTest, OnlyYDeletes) {
    writeGame(threeWanderers(), distinctRegens(14));
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    platform.queueKey(ExtendedKey::deleteKey);
    GetParam().answer(platform);
    // This ESC leaves the form. In the Esc case two are queued: the first only answers the
    // question with no, and the second is still needed to end the editor. No pending keys at the
    // end shows that neither was skipped.
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);
    EXPECT_EQ(platform.pendingKeys(), 0u);

    // The question, at the answer's key read.
    const Shot& asked = platform.keyShots[1];
    // The question for Alpha is 20 characters long with its closing blank, so a name of another
    // length would need another width here.
    EXPECT_EQ(asked.text(formColumn(2), formRow(14), 20), "Delete Alpha? (y/N) ");
    EXPECT_EQ(asked.at(formColumn(2), formRow(14)).attribute, onBlue(colours::lightRed));
    // Gone after the answer.
    EXPECT_EQ(platform.keyShots.back().text(formColumn(2), formRow(14), 46), padded("", 46));
    const Bytes planetsAfter = dir.readFile("TWPLAN.DAT");
    if (GetParam().deletes) {
        EXPECT_EQ(planetAt(planetsAfter, 4).active, 0);
        EXPECT_EQ(nameText(platform.keyShots.back()), padded("Beta", 30));
    } else {
        // A refusal must leave the whole planet file as it was, not just the active byte of slot
        // 4.
        EXPECT_EQ(planetsAfter, planetsBefore);
        EXPECT_EQ(nameText(platform.keyShots.back()), padded("Alpha", 30));
        EXPECT_TRUE(platform.waits.empty()) << "no deletion box";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Editor, DeleteQuestionTest,
    ::testing::Values(DeleteAnswerCase{"LowerY", [](RecordingPlatform& p) { p.queueText("y"); }, true},
                      DeleteAnswerCase{"UpperY", [](RecordingPlatform& p) { p.queueText("Y"); }, true},
                      DeleteAnswerCase{"N", [](RecordingPlatform& p) { p.queueText("n"); }, false},
                      DeleteAnswerCase{"Enter", [](RecordingPlatform& p) { p.queueKeys({kEnter}); }, false},
                      DeleteAnswerCase{"Esc", [](RecordingPlatform& p) { p.queueKeys({kEsc}); }, false},
                      DeleteAnswerCase{"DelAgain", [](RecordingPlatform& p) { p.queueKey(ExtendedKey::deleteKey); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The name row shows exactly the current name: a 41-character name leaves
// nothing behind when a short one follows, and nothing is drawn past it.
TEST_F(EditorTest, AShortNameAfterALongOneLeavesNothingBehind) {
    std::vector<PlanetRecord> planets = threeWanderers();
    // A name of 41 characters from window column 8 ends in column 48. The frame stands in column
    // 49, so one more character would overwrite it.
    planets[4] = makeWanderer(std::string(41, 'L'), 40);
    writeGame(planets, distinctRegens(14));
    platform.queueText("+-");
    platform.queueKeys({kEsc});
    runEditor(EditorMode::perWanderer);
    ASSERT_EQ(platform.keyShots.size(), 3u);
    const Shot& longName = platform.keyShots[0];
    EXPECT_EQ(longName.text(formColumn(8), formRow(2), 41), std::string(41, 'L'));
    EXPECT_EQ(platform.keyShots[1].text(formColumn(8), formRow(2), 41), padded("Beta", 41));
    EXPECT_EQ(platform.keyShots[2].text(formColumn(8), formRow(2), 41), std::string(41, 'L'));
    // The name ends just inside the frame, which stays.
    for (const Shot& shot : platform.keyShots) EXPECT_EQ(shot.at(formColumn(49), formRow(2)).character, 0xBA);
}

// What the operator typed is written even when it equals the value read (a
// second editor may have changed it meanwhile); what was not touched is not
// written.
TEST_F(EditorTest, ATypedValueIsWrittenEvenWhenItEqualsTheOneRead) {
    writeGame(threeWanderers(), distinctRegens(14));
    const RegenRecord shown = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    // Another editor changes ore and org while this one shows the form.
    platform.onKeyRead(1, [&] {
        RegenRecord changed = shown;
        // Only the file changes, not the values this editor has read. The form still holds an ore
        // amount of 1000 and an org amount of 2000 from its own read.
        changed.oreAmount = 111;
        changed.orgAmount = 222;
        Bytes regens = dir.readFile("ZORVELIX.DAT");
        // Slot 0 is the first record of the file, so encoding to the start of the bytes replaces
        // just that one.
        changed.encode(regens.data());
        dir.writeFile("ZORVELIX.DAT", regens);
    });
    // This types the 1000 already on the form. Were the write decided by comparing with the value
    // read, ore would stay at 111; were the whole record written, org would go back to 2000.
    platform.queueText("C" + std::to_string(shown.oreAmount) + "\r");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);
    const RegenRecord after = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    EXPECT_EQ(after.oreAmount, shown.oreAmount) << "the typed value is written";
    EXPECT_EQ(after.orgAmount, 222) << "the untouched field keeps the other editor's value";
}

// ---------------------------------------------------------------- entries

// What a typed entry leaves: a whole number within the field's range is
// written; one outside it, or a text that is no whole number, is refused
// with the range on the message row until the next key, and the field keeps
// its value; ESC, or Enter with nothing typed, writes nothing at all. A key
// past the entry's width rings the bell and is not taken, and the entry is
// then refused as well, unless a character was taken back after it.
struct EntryCase {
    char key;
    const char* typed;  // then Enter
    std::optional<std::int32_t> stored;  // none: the file keeps its value
    const char* line = "";               // the message row afterwards
    int bells = 0;
};

std::int32_t fieldOf(const RegenRecord& r, char key) {
    switch (key) {
    case 'C': return r.oreAmount;
    case 'D': return r.orgAmount;
    case 'E': return r.equAmount;
    case 'F': return r.colonistAmount;
    case 'H': return r.fighterAmount;
    case 'J': return r.creditAmount;
    default: return -1;
    }
}

// An empty optional, not a zero: 0 would be a value to find in the file, while this asks for a
// file unchanged to the last byte.
constexpr std::optional<std::int32_t> kKept;
// The lower end follows from the entry's width of six characters: -99999 just fits, while -100000
// takes seven. Credits have ten characters, which gives -999999999 in the same way. The upper ends
// are limits of their own.
constexpr const char* kOre = "Ore: -99999 to 100000";
constexpr const char* kFighters = "Fighters: -32768 to 32767";
constexpr const char* kCredits = "Credit Amt: -999999999 to 1000000000";

// The number of bells is the number of characters past the width: "99999999" has eight for a field
// of six and rings twice. After "1000000" one Backspace drops the sixth character, as the seventh
// was never taken, and leaves 10000. 4294967396 is 2 to the 32nd plus 100, so it catches a number
// cut to 32 bits before its range is checked. The literal with ESC before a 7 is split because a
// hex escape would otherwise swallow the digit.
const EntryCase kEntryCases[] = {
    {'C', "100000", 100000},
    {'C', "100001", kKept, kOre},
    {'C', "1000000", kKept, kOre, 1},        // the seventh character rings
    {'C', "1000000\b", 10000, "", 1},        // taken back: the operator's again
    {'C', "1000000\b0", 100000, "", 1},
    {'C', "1000000\b00", kKept, kOre, 2},    // refused again: cut short again
    {'C', "       ", kKept, kOre, 1},        // seven blanks: cut short, not empty
    {'C', "99999999", kKept, kOre, 2},       // 999999 is refused
    {'C', "-99999", -99999},
    {'C', "-100000", kKept, kOre, 1},
    {'C', "-50", -50},
    {'C', "  +7", 7},
    {'C', "7 ", 7},
    {'C', "0007", 7},
    {'C', "12abc", kKept, kOre},
    {'C', "abc", kKept, kOre},
    {'C', "-", kKept, kOre},
    {'C', "+", kKept, kOre},
    {'C', "- 5", kKept, kOre},
    {'C', "1 2", kKept, kOre},
    {'C', "", kKept},                         // nothing typed: nothing written
    {'C', "   ", kKept},
    {'C', "5\x1b", kKept},                    // ESC cancels; Enter is then no form key
    {'C', "12\x1b" "7", kKept},
    {'C', "12\b3", 13},                      // Backspace takes back a character
    {'D', "100001", kKept, "Org: -99999 to 100000"},
    {'E', "100001", kKept, "Equ: -99999 to 100000"},
    {'F', "90000", 90000},
    {'F', "90001", kKept, "Colonists: -99999 to 90000"},
    {'H', "32767", 32767},
    {'H', "32768", kKept, kFighters},        // the field is 16 bits wide
    {'H', "-32768", -32768},
    {'H', "-32769", kKept, kFighters},
    {'H', "12345678", kKept, kFighters, 2},  // 123456 is refused
    {'H', "-327689", kKept, kFighters, 1},   // the seventh character rings
    {'J', "1000000000", 1000000000},
    {'J', "1000000001", kKept, kCredits},
    {'J', "9999999999", kKept, kCredits},    // beyond 32 bits: no wrap
    {'J', "4294967396", kKept, kCredits},    // would wrap to 100
    {'J', "-999999999", -999999999},
    {'J', "-5000000000", kKept, kCredits, 1},
    {'J', "-1000000000", kKept, kCredits, 1},
};

TEST_F(EditorTest, TypedEntriesAreWrittenRefusedOrLeft) {
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(std::string(1, c.key) + " " + ::testing::PrintToString(std::string(c.typed)));
        // Both files are written anew for each row, so each starts from the same slot 0 and no
        // stored value carries over from the row before.
        writeGame(threeWanderers(), distinctRegens(14));
        const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
        const std::int32_t before = fieldOf(regenAt(regensBefore, 0), c.key);
        // All rows run in one test and share one platform. Shots and bells add up over runs, so
        // they are cleared here, and the window is put back to give each run the same start.
        platform.keyShots.clear();
        platform.bells = 0;
        resetWindow();
        platform.queueKeys({c.key});
        platform.queueText(c.typed);
        // Enter ends the entry and ESC leaves the form. Where the typed text holds an ESC of its
        // own, the entry is over already and this Enter reaches the form, which ignores it.
        platform.queueKeys({kEnter, kEsc});
        EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);
        // A key left in the queue would become the first key of the next row and upset it.
        EXPECT_EQ(platform.pendingKeys(), 0u);
        EXPECT_EQ(platform.bells, c.bells);
        const Bytes regensAfter = dir.readFile("ZORVELIX.DAT");
        if (c.stored) {
            EXPECT_EQ(fieldOf(regenAt(regensAfter, 0), c.key), *c.stored);
        } else {
            EXPECT_EQ(regensAfter, regensBefore) << "nothing is written";
        }
        // The form at the ESC that follows: the field's value and the
        // message row (window row 14).
        ASSERT_FALSE(platform.keyShots.empty());
        const Shot& shot = platform.keyShots.back();
        const int width = c.key == 'H' ? 7 : 10;
        // A refused entry must show the old value again, not the rejected digits, so the text is
        // built from what the file held before the run.
        EXPECT_EQ(shot.text(formColumn(18), formRow(4 + c.key - 'A'), width),
                  padded(std::to_string(c.stored ? *c.stored : before), static_cast<std::size_t>(width)));
        EXPECT_EQ(shot.text(formColumn(2), 19, 46), padded(c.line, 46));
    }
}

// ESC erases what was typed at once, and the form stays.
TEST_F(EditorTest, EscInAnEntryErasesItsEchoAndKeepsTheForm) {
    writeGame(threeWanderers(), distinctRegens(14));
    platform.queueText("C-4321\x1b");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);
    ASSERT_EQ(platform.keyShots.size(), 8u);
    // C, the five characters and ESC are reads 0 to 6, so shot 6 is the last with the echo. The
    // 1000 in shot 7 is as long as 4321 but one shorter than the echo, so its last column has to
    // be blanked.
    EXPECT_EQ(platform.keyShots[6].text(formColumn(18), formRow(6), 10), padded("-4321", 10)) << "before ESC";
    const Shot& after = platform.keyShots[7];
    EXPECT_EQ(after.text(formColumn(18), formRow(6), 10), padded("1000", 10)) << "the field's value again";
    EXPECT_EQ(after.window, (TextWindow{16, 6, 64, 21})) << "the form stays";
    EXPECT_EQ(after.text(formColumn(2), 19, 46), padded("", 46));
}

// The range line goes at the next key, and the operator can type again.
TEST_F(EditorTest, ARefusedNumberCanBeTypedAgain) {
    writeGame(threeWanderers(), distinctRegens(14));
    // The range line stands until the second C is read, and that key must also act as a field
    // letter. If it merely cleared the line, the 7 would be lost and the amount would stay 1000.
    platform.queueText("C200000\rC7\r");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);
    EXPECT_EQ(regenAt(dir.readFile("ZORVELIX.DAT"), 0).oreAmount, 7);
    EXPECT_EQ(platform.keyShots.back().text(formColumn(2), 19, 46), padded("", 46));
}

TEST_F(EditorTest, LeftArrowTakesBackACharacter) {
    writeGame(threeWanderers(), distinctRegens(14));
    platform.queueText("J98");
    // The arrow removes the 8 instead of moving over it, so the 7 that follows gives 97.
    platform.queueKey(ExtendedKey::left);
    platform.queueText("7");
    platform.queueKeys({kEnter, kEsc});
    runEditor(EditorMode::defaults);
    EXPECT_EQ(regenAt(dir.readFile("ZORVELIX.DAT"), 0).creditAmount, 97);
}

TEST_F(EditorTest, LowerCaseLettersActAndEchoInUpperCase) {
    writeGame(threeWanderers(), distinctRegens(14));
    platform.queueText("c42");
    platform.queueKeys({kEnter});
    platform.queueText("ag");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);

    ASSERT_EQ(platform.keyShots.size(), 7u);
    // Shot 1 follows the "c": the letter is echoed in upper case after "Select:", the old value is
    // blanked, and the cursor stands where the first digit goes. Once Enter has ended the entry,
    // shot 4 shows the echoed letter gone.
    const Shot& typing = platform.keyShots[1];  // reading "4"
    EXPECT_EQ(typing.at(formColumn(9), formRow(15)).character, 'C');
    EXPECT_EQ(valueText(typing, 'C'), std::string(10, ' '));
    EXPECT_EQ(typing.column, formColumn(18));
    EXPECT_EQ(typing.row, fieldRow('C'));
    const Shot& echoed = platform.keyShots[2];  // reading "2"
    EXPECT_EQ(echoed.at(formColumn(18), fieldRow('C')).character, '4');
    EXPECT_EQ(echoed.at(formColumn(18), fieldRow('C')).attribute, onBlue(colours::yellow));
    const Shot& redrawn = platform.keyShots[4];  // reading "a"
    EXPECT_EQ(redrawn.at(formColumn(9), formRow(15)).character, ' ');
    EXPECT_EQ(valueText(redrawn, 'C'), padded("42", 10));

    const RegenRecord stored = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    EXPECT_EQ(stored.oreAmount, 42);
    // Slot 0 starts with revive 0 and fighter mode 2, so one lower-case key each turns them to 1.
    EXPECT_EQ(stored.revive, 1);
    EXPECT_EQ(stored.fighterMode, 1);
}

// ---------------------------------------------------------------- toggles

TEST_F(EditorTest, TogglesTreatOddValues) {
    std::vector<RegenRecord> regens = distinctRegens(14);
    // Values outside the usual pairs still have a meaning. A revive that is not 0 shows as Yes,
    // and a mode other than 2 shows as Fixed. A toggle acts on what is shown, so modes 0 and 7
    // both go to 2, and 5 goes to 0.
    regens[0].revive = 5;
    regens[0].commodityMode = 0;
    regens[0].fighterMode = 7;
    regens[0].creditMode = 2;
    writeGame(threeWanderers(), regens);
    platform.queueText("ABGIA");
    platform.queueKeys({kEsc});
    runEditor(EditorMode::defaults);

    ASSERT_EQ(platform.keyShots.size(), 6u);
    const Shot& first = platform.keyShots[0];
    EXPECT_EQ(first.text(formColumn(18), fieldRow('A'), 3), "Yes");
    EXPECT_EQ(valueText(first, 'B'), "Fixed     ");
    EXPECT_EQ(valueText(first, 'G'), "Fixed     ");
    EXPECT_EQ(valueText(first, 'I'), "Cumulative");
    // This is the form when the second A is read, so each toggle has been pressed once. The file
    // is checked later, after that A has turned revive on again.
    const Shot& toggled = platform.keyShots[4];
    EXPECT_EQ(toggled.text(formColumn(18), fieldRow('A'), 3), "No ");
    EXPECT_EQ(valueText(toggled, 'B'), "Cumulative");
    EXPECT_EQ(valueText(toggled, 'G'), "Cumulative");
    EXPECT_EQ(valueText(toggled, 'I'), "Fixed     ");

    const RegenRecord stored = regenAt(dir.readFile("ZORVELIX.DAT"), 0);
    EXPECT_EQ(stored.revive, 1);  // 5 -> 0 -> 1
    EXPECT_EQ(stored.commodityMode, 2);
    EXPECT_EQ(stored.fighterMode, 2);
    EXPECT_EQ(stored.creditMode, 1);
}

// ---------------------------------------------------------------- writing back

TEST_F(EditorTest, EscInWandererModeWritesEditedPairsOnly) {
    const std::vector<PlanetRecord> planets = threeWanderers();
    std::vector<RegenRecord> regens = distinctRegens(14);
    writeGame(planets, regens);
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");

    platform.queueText("C777");
    platform.queueKeys({kEnter});
    // "+" steps to slot 9 and J opens its credit entry, where "-" is a sign and not a step back.
    // The edits made in slot 4 must survive the step.
    platform.queueText("A+J-5");
    platform.queueKeys({kEnter});
    platform.queueText("B");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);

    // The expected file is the original with four fields changed in slots 4 and 9. Comparing it
    // whole shows that slot 12, the defaults and the other fields were not touched.
    regens[4].oreAmount = 777;
    regens[4].revive = 1;
    regens[9].creditAmount = -5;
    regens[9].commodityMode = 1;
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(regens));
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
}

TEST_F(EditorTest, DefaultModeIgnoresSteppingKeysAndWritesSlotZero) {
    std::vector<RegenRecord> regens = distinctRegens(14);
    writeGame(threeWanderers(), regens);
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");

    // None of the three keys has a meaning here. An editor that took Delete would ask its question
    // and use up the "D" as the answer, and the org amount would then not be stored.
    platform.queueText("+-");
    platform.queueKey(ExtendedKey::deleteKey);
    platform.queueText("D321");
    platform.queueKeys({kEnter, kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::done);

    EXPECT_TRUE(platform.tones.empty());
    EXPECT_TRUE(platform.waits.empty());
    ASSERT_GE(platform.keyShots.size(), 4u);
    for (std::size_t i = 1; i <= 3; ++i) {  // "-", Delete and "D" read on an unchanged form
        EXPECT_EQ(platform.keyShots[i].cells, platform.keyShots[0].cells) << i;
    }
    regens[0].orgAmount = 321;
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regenFileBytes(regens));
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
}

TEST_F(EditorTest, OtherExtendedKeysAreSwallowedWhole) {
    writeGame(threeWanderers(), distinctRegens(14));
    // An extended key reaches the editor with a scan code that, taken alone, could pass for a
    // letter. It must be read as one key, so two such keys and ESC give three shots, and the first
    // three screens are the same.
    platform.queueKeys({ExtendedKey::f9, ExtendedKey::up});  // F9's scan code 67 must not act as "C"
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::done);
    EXPECT_EQ(platform.pendingKeys(), 0u);
    EXPECT_EQ(platform.keyShots.size(), 3u);
    EXPECT_EQ(platform.keyShots[1].cells, platform.keyShots[0].cells);
    EXPECT_EQ(platform.keyShots[2].cells, platform.keyShots[0].cells);
}

// ---------------------------------------------------------------- no wanderers, no records

TEST_F(EditorTest, WandererModeWithoutWanderersSaysSoAndWritesNothing) {
    // The file has planets, but two are game planets and the ghost is inactive, so none can be
    // edited.
    const std::vector<PlanetRecord> planets = {makeGamePlanet("Home", 1), makeWanderer("Ghost", 2, 0),
                                               makeGamePlanet("Rock", 3)};
    writeGame(planets, distinctRegens(3));
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");
    // The key closes the box and must not open the ore field as well. The outcome nothingToDo sets
    // this ending apart from a form that was shown and left.
    platform.queueKeys({'C'});

    EXPECT_EQ(runEditor(EditorMode::perWanderer), Outcome::nothingToDo);
    EXPECT_EQ(platform.pendingKeys(), 0u);
    ASSERT_EQ(platform.keyShots.size(), 1u);
    const Shot& shot = platform.keyShots[0];
    EXPECT_EQ(shot.text(12, 13, 29), "You need to create one first!");
    EXPECT_EQ(shot.text(12, 15, 14), "Press a key...");
    EXPECT_EQ(shot.at(12, 13).attribute, onBlue(colours::lightGreen));
    EXPECT_EQ(shot.at(10, 12).character, 0xC9);
    EXPECT_EQ(shot.at(42, 16).character, 0xBC);
    EXPECT_EQ(shot.at(10, 12).attribute, onBlue(colours::white));
    // The full-screen window shows that the editor's own window was not opened: the box is placed
    // straight on the screen.
    EXPECT_EQ(shot.window, (TextWindow{1, 1, 80, 25}));
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
    EXPECT_EQ(dir.readFile("ZORVELIX.DAT"), regensBefore);
}

struct EmptyGameCase {
    const char* title;
    bool planetFile;  // a TWPLAN.DAT with no whole record, or none
};

void PrintTo(const EmptyGameCase& c, std::ostream* out) { *out << c.title; }

class EmptyGameTest : public EditorTest, public ::testing::WithParamInterface<EmptyGameCase> {};

// Without a planet record there are no default settings to edit: the form
// says why in a box over it at once, takes no key as an edit, and writes
// nothing.
TEST_P(EmptyGameTest, DefaultModeRefusesAtOnceAndWritesNothing) {
    // A whole record is longer than 100 bytes, since deletion writes at offset 123 within one, so
    // this file exists but yields no planet.
    const Bytes partial(100, 0x33);
    if (GetParam().planetFile) {
        dir.writeFile("TWPLAN.DAT", partial);
    }
    platform.queueText("C5");
    platform.queueKeys({kEnter});
    platform.queueText("A");
    platform.queueKeys({kEsc});
    EXPECT_EQ(runEditor(EditorMode::defaults), Outcome::failed);

    ASSERT_EQ(platform.keyShots.size(), 1u);
    const Shot& shot = platform.keyShots[0];
    const std::string said = GetParam().planetFile ? "TWPLAN.DAT holds no planet record." : "TWPLAN.DAT not found.";
    EXPECT_EQ(shot.text(12, 13, static_cast<int>(said.size())), said);
    EXPECT_EQ(shot.text(12, 15, 14), "Press a key...");
    // Five keys are queued and the box takes the first, the C. The other four stay unread, which
    // shows that the editor ended there instead of returning to a form.
    EXPECT_EQ(platform.pendingKeys(), 4u);

    if (GetParam().planetFile) {
        EXPECT_EQ(dir.readFile("TWPLAN.DAT"), partial);
        EXPECT_TRUE(dir.readFile("ZORVELIX.DAT").empty());
    } else {
        // Opening the editor must not create either file, as an empty one would change the next
        // message from "not found" to "holds no planet record".
        EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
        EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
    }
}

INSTANTIATE_TEST_SUITE_P(Editor, EmptyGameTest,
                         ::testing::Values(EmptyGameCase{"partialPlanetFile", true},
                                           EmptyGameCase{"noPlanetFile", false}),
                         [](const ::testing::TestParamInfo<EmptyGameCase>& info) { return info.param.title; });

}  // namespace
