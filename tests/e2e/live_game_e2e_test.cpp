// The real program beside a live game and a second Orbitrant: the test
// process plays the game, writing TWPLAN.DAT and ZORVELIX.DAT directly while
// the program is in the middle of an operation, holding a classic POSIX lock
// from a process of its own, shortening the planet file, or killing the
// program; the program runs in tmux at 80x25 or unattended as cron runs it.
//
// Suites: LiveGameEndToEnd (editor, creation, moves beside the game's
// writes), LiveGameBusyEndToEnd (a lock held past the program's wait: 10
// seconds of waiting each) and LiveGameStressEndToEnd (concurrent moves,
// kills and truncations at random moments; ORBITRANT_STRESS_RUNS raises their
// counts, see scripts/stress).

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/live_game_support.h"
#include "e2e/operations_support.h"
#include "tools/sample_game.h"

using namespace orbitrant;

namespace {

using namespace live_game;
using operations_e2e::describe;
using operations_e2e::expectedReport;
using operations_e2e::reportRows;
using operations_e2e::waitUntil;

// ---- the game --------------------------------------------------------------

constexpr std::size_t kSlots = 40;
constexpr std::int16_t kSectors = 50;  // every planet starts outside 1..50

// Game planets in 1, 3 and 8; wanderers Alpha, Beta, Gamma and Delta in 4,
// 5, 6 and 9; destroyed Ghost in 11; free: 2, 7, 10, 11, 12, ...
constexpr std::size_t kAlpha = 4;
constexpr std::size_t kBeta = 5;
constexpr std::size_t kGamma = 6;
constexpr std::size_t kDelta = 9;
constexpr std::size_t kGhost = 11;

// Settings of slot k: cumulative, ore 100 + k (so that a setting read from
// another slot shows), fighters 7 and credits 10 a move.
RegenRecord regenOfSlot(std::size_t slot) {
    RegenRecord regen;
    regen.oreAmount = 100 + static_cast<std::int32_t>(slot);
    regen.orgAmount = 200;
    regen.equAmount = 300;
    regen.colonistAmount = 60;
    regen.creditAmount = 10;
    regen.fighterAmount = 7;
    return regen;
}

std::vector<PlanetRecord> gamePlanets() {
    std::vector<PlanetRecord> planets(kSlots);
    planets[1] = makeGamePlanet("Terra", 71);
    planets[3] = makeGamePlanet("Alcyone", 73);
    planets[8] = makeGamePlanet("Rylos", 78);
    PlanetRecord alpha = makeWanderer("Alpha", 60);
    alpha.ore = 1000;
    alpha.org = 2000;
    alpha.equ = 3000;
    alpha.colonistsOre = 10;
    alpha.colonistsOrg = 20;
    alpha.colonistsEqu = 30;
    alpha.fighters = 400;
    alpha.credits = 2.5;
    alpha.moveCleared = 5;
    alpha.kind = 4;
    planets[kAlpha] = alpha;
    PlanetRecord beta = makeWanderer("Beta", 61);
    beta.ore = 50;
    beta.fighters = 7;
    beta.moveCleared = 1;
    planets[kBeta] = beta;
    planets[kGamma] = makeWanderer("Gamma", 62);
    planets[kDelta] = makeWanderer("Delta", 63);
    PlanetRecord ghost = makeWanderer("Ghost", 64, 0);
    ghost.ore = 9;
    planets[kGhost] = ghost;
    return planets;
}

std::vector<RegenRecord> gameRegens(std::size_t slots = kSlots) {
    std::vector<RegenRecord> regens;
    for (std::size_t slot = 0; slot < slots; ++slot) regens.push_back(regenOfSlot(slot));
    return regens;
}

// The game destroys the planet of `slot`: its active byte becomes 0.
void destroy(const std::string& planetFile, std::size_t slot) {
    const std::uint8_t destroyed = 0;
    writeAt(planetFile, static_cast<off_t>(slot * kPlanetFileRecordSize + kActiveOffset), &destroyed, 1);
}

// A planet of another creator that the game puts into a slot.
PlanetRecord kessel() { return makeGamePlanet("Kessel", 44); }

// ---- screen positions ------------------------------------------------------

// The settings editor's form: its window starts at screen (16,6).
constexpr int kValueColumn = 33;
constexpr int kOreRow = 11;      // C
constexpr int kFighterRow = 16;  // H
constexpr int kNoticeRow = 19;   // window row 14
constexpr int kNoticeColumn = 17;
constexpr const char* kBusy = "The game files are busy; try again.";
// The form's word for edits that a busy lock kept from the file.
constexpr const char* kBusyNotSaved = "Not saved. The game files are busy; try again.";
// Asked after "Select:" when ESC could not save.
constexpr const char* kLeaveUnsaved = "Leave without saving? (y/N)";

std::string textAt(const TmuxSession& session, int column, int row, std::size_t length) {
    return columnsOf(rowOf(session, row), column, column + static_cast<int>(length) - 1);
}

bool waitAt(const TmuxSession& session, int column, int row, const std::string& text, int timeoutMs = 5000) {
    return waitUntil([&] { return textAt(session, column, row, text.size()) == text; }, timeoutMs);
}

// The menu's count row showing `count`.
bool countShown(const TmuxSession& session, int count, int timeoutMs = 5000) {
    return waitAt(session, 1, 15, "Wanderers on file:" + std::to_string(count) + " ", timeoutMs);
}

bool cursorAt(const TmuxSession& session, int column, int row) {
    const std::string where = session.tmux("display-message -p -t " + session.target() + " '#{cursor_x},#{cursor_y}'");
    return where == std::to_string(column - 1) + "," + std::to_string(row - 1) + "\n";
}

// The shell command that starts the program in tmux; with `pidFile`, its
// process id is written there first.
std::string programCommand(const std::string& pidFile = "") {
    if (pidFile.empty()) return shellQuote(programPath());
    return "sh -c 'echo $$ > " + pidFile + "; exec \"$0\"' " + shellQuote(programPath());
}

// ---- file comparisons --------------------------------------------------------

// Every record that differs, described; empty when the images are equal.
std::string planetDifferences(const Bytes& expected, const Bytes& actual) {
    if (expected == actual) return "";
    std::string out = "size " + std::to_string(actual.size()) + " (expected " + std::to_string(expected.size()) + ")\n";
    const std::size_t records = std::min(expected.size(), actual.size()) / kPlanetFileRecordSize;
    for (std::size_t slot = 0; slot < records; ++slot) {
        const auto at = static_cast<std::ptrdiff_t>(slot * kPlanetFileRecordSize);
        if (!std::equal(expected.begin() + at, expected.begin() + at + kPlanetFileRecordSize, actual.begin() + at)) {
            out += "slot " + std::to_string(slot) + "\n  expected " + describe(planetAt(expected, slot)) +
                   "\n  actual   " + describe(planetAt(actual, slot)) + "\n";
        }
    }
    return out;
}
std::string regenDifferences(const Bytes& expected, const Bytes& actual) {
    if (expected == actual) return "";
    std::string out = "size " + std::to_string(actual.size()) + " (expected " + std::to_string(expected.size()) + ")\n";
    const std::size_t records = std::min(expected.size(), actual.size()) / kRegenRecordSize;
    for (std::size_t slot = 0; slot < records; ++slot) {
        if (!(regenAt(expected, slot) == regenAt(actual, slot))) {
            out += "record " + std::to_string(slot) + "\n  expected " + describe(regenAt(expected, slot)) +
                   "\n  actual   " + describe(regenAt(actual, slot)) + "\n";
        }
    }
    return out;
}

// Each whole record of `after` is `before` moved by its settings (when
// the move takes it) or as it was; the bytes after the last whole record
// as they were.
void expectMoved(const Bytes& before, const Bytes& after, const Bytes& regens) {
    ASSERT_EQ(after.size(), before.size()) << "the planet file changed its length";
    const std::size_t records = wholeRecords(before);
    for (std::size_t slot = 1; slot < records; ++slot) {
        const std::uint8_t* was = before.data() + slot * kPlanetFileRecordSize;
        const std::uint8_t* now = after.data() + slot * kPlanetFileRecordSize;
        const RegenRecord setting = regenAt(regens, slot);
        const RecordState expected =
            movedByTheMove(PlanetRecord::decode(was), setting) ? RecordState::moved : RecordState::old;
        EXPECT_EQ(classify(was, now, setting, kSectors), expected)
            << "slot " << slot << "\n  before " << describe(PlanetRecord::decode(was)) << "\n  after  "
            << describe(PlanetRecord::decode(now));
    }
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kPlanetFileRecordSize, after.begin())) << "slot 0 changed";
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(records * kPlanetFileRecordSize), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(records * kPlanetFileRecordSize)))
        << "the bytes after the last whole record changed";
}

// ---- the fixture -----------------------------------------------------------

class LiveGameEndToEnd : public ::testing::Test {
public:
    GameDirectory dir;
    std::vector<PlanetRecord> planets = gamePlanets();
    std::vector<RegenRecord> regenRecords = gameRegens();

    void SetUp() override {
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("ZORVELIX.DAT", regenFileBytes(regenRecords));
        dir.writeFile("TWCFIG.DAT", configFileBytes(kSectors));
    }

    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    Bytes planetFile() const { return readAll(path("TWPLAN.DAT")); }
    Bytes regenFile() const { return readAll(path("ZORVELIX.DAT")); }

    // The menu in a new tmux session, once it shows `count` wanderers.
    // With `pidFile`, the program's process id is written there.
    std::unique_ptr<TmuxSession> startMenu(int count = 4, const std::string& pidFile = "") const {
        auto session = std::make_unique<TmuxSession>(programCommand(pidFile), dir.path());
        EXPECT_TRUE(countShown(*session, count)) << session->screenText();
        EXPECT_TRUE(waitUntil([&] { return cursorAt(*session, 24, 13); })) << session->screenText();
        return session;
    }

    // The editor (key D) showing wanderer number `ordinal`, `name`.
    static bool showing(const TmuxSession& session, int ordinal, const std::string& name) {
        const std::string number = "Wanderer #: " + std::to_string(ordinal) + "   ";
        const std::string shown = "Name: " + name + " ";
        return waitUntil([&] {
            return textAt(session, 17, 6, number.size()) == number && textAt(session, 17, 7, shown.size()) == shown;
        });
    }
    static void openEditor(TmuxSession& session) {
        session.sendKeys("D");
        ASSERT_TRUE(showing(session, 1, "Alpha")) << session.screenText();
    }
    static void step(TmuxSession& session, const char* key, int ordinal, const std::string& name) {
        session.sendText(key);
        ASSERT_TRUE(showing(session, ordinal, name)) << "after " << key << "\n" << session.screenText();
    }
    // Types `value` into the amount field of `key`, shown in `row`.
    static void typeAmount(TmuxSession& session, const char* key, const std::string& value, int row) {
        session.sendKeys(key);
        ASSERT_TRUE(waitAt(session, 17, 20, std::string("Select:") + key)) << session.screenText();
        session.sendText(value);
        session.sendKeys("Enter");
        ASSERT_TRUE(waitAt(session, kValueColumn, row, value + " ")) << session.screenText();
        ASSERT_TRUE(waitAt(session, 17, 20, "Select:  ")) << session.screenText();
    }
    // ESC, and the menu is back with the cursor at its prompt.
    static void leaveEditor(TmuxSession& session) {
        session.sendKeys("Escape");
        ASSERT_TRUE(waitUntil([&] {
            const std::string text = session.screenText();
            return text.find("Wanderer #:") == std::string::npos && text.find("Scanning") == std::string::npos &&
                   cursorAt(session, 24, 13);
        })) << session.screenText();
    }
};

// ---- the settings editor beside the game -----------------------------------

// The editor shows Alpha after every wanderer was browsed once; then someone
// else writes the files, the operator goes on, and leaves with ESC. What the
// other wrote survives; the editor wrote only the operator's edits.
struct EditorCase {
    const char* name;
    // The other's writes.
    void (*outside)(LiveGameEndToEnd&);
    // The operator's keys after them, in the editor.
    void (*keys)(TmuxSession&);
    // The operator's changes, onto the files as the other left them.
    void (*changes)(Bytes& planetFile, Bytes& regenFile);
    bool moved;  // a move ran: KESTRUM.RPT is there
};

void PrintTo(const EditorCase& row, std::ostream* out) { *out << row.name; }

void noChanges(Bytes&, Bytes&) {}

const EditorCase kEditorCases[] = {
    {"GameChangesThePlanets",
     [](LiveGameEndToEnd& game) {
         PlanetRecord alpha = game.planets[kAlpha];
         alpha.fighters += 1000;
         writePlanet(game.path("TWPLAN.DAT"), kAlpha, alpha);
         destroy(game.path("TWPLAN.DAT"), kBeta);
         writePlanet(game.path("TWPLAN.DAT"), kGamma, kessel());
     },
     [](TmuxSession& session) {
         // Beta (destroyed) and Gamma (no wanderer now) are passed over.
         LiveGameEndToEnd::step(session, "+", 2, "Delta");
         LiveGameEndToEnd::step(session, "-", 1, "Alpha");
     },
     noChanges, false},
    {"GameChangesTheRegenRecords",
     [](LiveGameEndToEnd& game) {
         RegenRecord alpha = regenOfSlot(kAlpha);
         alpha.fighterAmount = 55;
         writeRegen(game.path("ZORVELIX.DAT"), kAlpha, alpha);
         RegenRecord delta = regenOfSlot(kDelta);
         delta.oreAmount = 4321;
         writeRegen(game.path("ZORVELIX.DAT"), kDelta, delta);
     },
     [](TmuxSession& session) {
         LiveGameEndToEnd::step(session, "+", 2, "Beta");
         LiveGameEndToEnd::step(session, "+", 3, "Gamma");
         LiveGameEndToEnd::step(session, "+", 4, "Delta");
         EXPECT_TRUE(waitAt(session, kValueColumn, kOreRow, "4321 ")) << "Delta's settings were not read anew\n"
                                                                      << session.screenText();
         LiveGameEndToEnd::step(session, "-", 3, "Gamma");
     },
     noChanges, false},
    {"OperatorEditsBesideAnOutsideRegenField",
     [](LiveGameEndToEnd& game) {
         RegenRecord alpha = regenOfSlot(kAlpha);
         alpha.fighterAmount = 55;
         writeRegen(game.path("ZORVELIX.DAT"), kAlpha, alpha);
     },
     [](TmuxSession& session) {
         LiveGameEndToEnd::typeAmount(session, "C", "777", kOreRow);
         LiveGameEndToEnd::step(session, "+", 2, "Beta");
     },
     [](Bytes&, Bytes& regens) {
         RegenRecord alpha = regenAt(regens, kAlpha);
         alpha.oreAmount = 777;
         regens = withRegen(regens, kAlpha, alpha);
     },
     false},
    {"CronMoveRunsMeanwhile",
     [](LiveGameEndToEnd& game) {
         std::string errors;
         EXPECT_EQ(moveOnce(game.dir.path(), &errors), 0) << errors;
         expectMoved(planetFileBytes(game.planets), game.planetFile(), game.regenFile());
     },
     [](TmuxSession& session) {
         LiveGameEndToEnd::step(session, "+", 2, "Beta");
         LiveGameEndToEnd::step(session, "+", 3, "Gamma");
         LiveGameEndToEnd::step(session, "+", 4, "Delta");
         LiveGameEndToEnd::step(session, "-", 3, "Gamma");
     },
     noChanges, true},
    {"DeleteWritesOnlyTheCreatorAndActiveBytes",
     [](LiveGameEndToEnd& game) {
         PlanetRecord alpha = game.planets[kAlpha];
         alpha.fighters += 1000;
         alpha.ore = 1;
         alpha.sector = 33;
         writePlanet(game.path("TWPLAN.DAT"), kAlpha, alpha);
     },
     [](TmuxSession& session) {
         session.sendKeys("DC");
         session.sendText("y");
         ASSERT_TRUE(session.waitFor("Planet deleted.")) << session.screenText();
         ASSERT_TRUE(LiveGameEndToEnd::showing(session, 1, "Beta")) << session.screenText();
     },
     [](Bytes& planetFile, Bytes&) {
         planetFile[kAlpha * kPlanetFileRecordSize + kCreatorTextOffset] = 0;
         planetFile[kAlpha * kPlanetFileRecordSize + kActiveOffset] = 0;
     },
     false},
    {"DeleteRefusedWhenTheGameTookTheSlot",
     [](LiveGameEndToEnd& game) { writePlanet(game.path("TWPLAN.DAT"), kAlpha, kessel()); },
     [](TmuxSession& session) {
         session.sendKeys("DC");
         session.sendText("y");
         ASSERT_TRUE(session.waitFor("Not a wanderer now.")) << session.screenText();
         EXPECT_TRUE(waitAt(session, kNoticeColumn, kNoticeRow, "The planet is no longer a wanderer."))
             << session.screenText();
         ASSERT_TRUE(LiveGameEndToEnd::showing(session, 1, "Beta")) << session.screenText();
     },
     noChanges, false},
};

class EditorBesideTheGame : public LiveGameEndToEnd, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(EditorBesideTheGame, KeepsWhatOthersWroteAndWritesOnlyTheOperatorsEdits) {
    const EditorCase& row = GetParam();
    auto session = startMenu();
    openEditor(*session);
    step(*session, "+", 2, "Beta");
    step(*session, "+", 3, "Gamma");
    step(*session, "+", 4, "Delta");
    step(*session, "-", 3, "Gamma");
    step(*session, "-", 2, "Beta");
    step(*session, "-", 1, "Alpha");
    EXPECT_TRUE(lockableNow(path("TWPLAN.DAT"))) << "the idle editor holds a lock on TWPLAN.DAT";
    EXPECT_TRUE(lockableNow(path("ZORVELIX.DAT"))) << "the idle editor holds a lock on ZORVELIX.DAT";
    ASSERT_EQ(planetDifferences(planetFileBytes(planets), planetFile()), "") << "browsing wrote the planet file";
    ASSERT_EQ(regenDifferences(regenFileBytes(regenRecords), regenFile()), "") << "browsing wrote the settings";

    row.outside(*this);
    Bytes expectedPlanets = planetFile();
    Bytes expectedRegens = regenFile();
    row.keys(*session);
    leaveEditor(*session);
    row.changes(expectedPlanets, expectedRegens);

    const Bytes after = planetFile();
    EXPECT_EQ(planetDifferences(expectedPlanets, after), "");
    EXPECT_EQ(regenDifferences(expectedRegens, regenFile()), "");
    EXPECT_FALSE(dir.exists("ZORVELIX.BAK"));
    ASSERT_EQ(dir.exists("KESTRUM.RPT"), row.moved);
    if (row.moved) {
        EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
    }
}

INSTANTIATE_TEST_SUITE_P(LiveGame, EditorBesideTheGame, ::testing::ValuesIn(kEditorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveGameEndToEnd, TwoEditorsOnOneWandererKeepBothEdits) {
    auto first = startMenu();
    auto second = startMenu();
    openEditor(*first);
    openEditor(*second);
    // Both forms show Alpha's settings as they were; each operator changes
    // another field, the second leaves last.
    typeAmount(*first, "C", "500", kOreRow);
    leaveEditor(*first);
    typeAmount(*second, "H", "42", kFighterRow);
    EXPECT_TRUE(waitAt(*second, kValueColumn, kOreRow, "104 ")) << second->screenText();
    leaveEditor(*second);

    std::vector<RegenRecord> expected = regenRecords;
    expected[kAlpha].oreAmount = 500;
    expected[kAlpha].fighterAmount = 42;
    EXPECT_EQ(regenDifferences(regenFileBytes(expected), regenFile()), "");
    EXPECT_EQ(planetDifferences(planetFileBytes(planets), planetFile()), "");
}

// ---- creation beside the game ----------------------------------------------

// The game plants planets in the lowest free slots (2 and 7) while the batch
// creation waits for the operator at one of its questions.
class BatchBesideTheGame : public LiveGameEndToEnd, public ::testing::WithParamInterface<const char*> {};

TEST_P(BatchBesideTheGame, LeavesTheGamesNewPlanetsAndTakesOtherFreeSlots) {
    const std::string planting = GetParam();
    auto session = startMenu();
    std::vector<PlanetRecord> expected = planets;
    const auto gamePlants = [&] {
        expected[2] = makeGamePlanet("Nimbus", 2);
        expected[7] = makeGamePlanet("Orrery", 7);
        writePlanet(path("TWPLAN.DAT"), 2, expected[2]);
        writePlanet(path("TWPLAN.DAT"), 7, expected[7]);
    };
    session->sendKeys("B");
    ASSERT_TRUE(session->waitFor("Create how many ->")) << session->screenText();
    if (planting == "Create how many ->") gamePlants();
    session->sendText("3");
    session->sendKeys("Enter");
    ASSERT_TRUE(session->waitFor("Use a list file for planet names (y/N)?")) << session->screenText();
    if (planting == "Use a list file for planet names (y/N)?") gamePlants();
    session->sendKeys("N");
    ASSERT_TRUE(session->waitFor("Press a key...")) << session->screenText();
    EXPECT_NE(session->screenText().find("3 planets created."), std::string::npos) << session->screenText();
    session->sendKeys("Enter");
    ASSERT_TRUE(countShown(*session, 7)) << session->screenText();

    // The batch: the free slots 10, 11 (destroyed Ghost) and 12.
    const Bytes after = planetFile();
    const PlanetRecord batch = planetAt(after, 10);
    EXPECT_TRUE(carriesMarkerAlone(batch)) << describe(batch);
    EXPECT_EQ(batch.name(), "Wanderer");
    EXPECT_EQ(batch.active, 1);
    for (const std::size_t slot : {10u, 11u, 12u}) expected[slot] = batch;
    EXPECT_EQ(planetDifferences(planetFileBytes(expected), after), "");
    std::vector<RegenRecord> expectedRegens = regenRecords;
    for (const std::size_t slot : {10u, 11u, 12u}) expectedRegens[slot] = regenRecords[0];
    EXPECT_EQ(regenDifferences(regenFileBytes(expectedRegens), regenFile()), "");
}

INSTANTIATE_TEST_SUITE_P(LiveGame, BatchBesideTheGame,
                         ::testing::Values("Create how many ->", "Use a list file for planet names (y/N)?"),
                         [](const auto& info) { return info.index == 0 ? "AtTheCount" : "AtTheListQuestion"; });

// ---- ZORVELIX.DAT replaced while the editor is open --------------------------

struct Replacement {
    const char* name;
    // Puts another file under the name ZORVELIX.DAT; returns what it holds.
    Bytes (*replace)(LiveGameEndToEnd&);
    // Where the file before is kept, as the test or the program keeps it.
    const char* kept;
};

void PrintTo(const Replacement& row, std::ostream* out) { *out << row.name; }

const Replacement kReplacements[] = {
    {"AnotherProgramRenamedANewFileOverIt",
     [](LiveGameEndToEnd& game) {
         EXPECT_EQ(::link(game.path("ZORVELIX.DAT").c_str(), game.path("ZORVELIX.OLD").c_str()), 0);
         std::vector<RegenRecord> other = gameRegens();
         for (RegenRecord& record : other) {
             record.oreAmount += 5000;
             record.revive = 1;
             record.creditMode = kFixed;
         }
         const Bytes image = regenFileBytes(other);
         game.dir.writeFile("ZORVELIX.NEW", image);
         EXPECT_EQ(::rename(game.path("ZORVELIX.NEW").c_str(), game.path("ZORVELIX.DAT").c_str()), 0);
         return image;
     },
     "ZORVELIX.OLD"},
    {"AMoveRebuiltItAfterTheGameGrew",
     [](LiveGameEndToEnd& game) {
         // The game adds a slot; the next run's move rebuilds ZORVELIX.DAT.
         const Bytes freeSlot(kPlanetFileRecordSize, 0);
         writeAt(game.path("TWPLAN.DAT"), static_cast<off_t>(kSlots * kPlanetFileRecordSize), freeSlot.data(),
                 freeSlot.size());
         std::string errors;
         EXPECT_EQ(moveOnce(game.dir.path(), &errors), 0) << errors;
         // Every slot keeps its settings; the new one takes record 0's.
         std::vector<RegenRecord> grown = game.regenRecords;
         grown.push_back(game.regenRecords[0]);
         const Bytes rebuilt = regenFileBytes(grown);
         EXPECT_EQ(regenDifferences(rebuilt, game.regenFile()), "");
         return rebuilt;
     },
     "ZORVELIX.BAK"},
};

class EditorAfterAReplacement : public LiveGameEndToEnd, public ::testing::WithParamInterface<Replacement> {};

TEST_P(EditorAfterAReplacement, WritesItsEditIntoTheFileNowUnderTheName) {
    auto session = startMenu();
    openEditor(*session);
    const Bytes replaced = GetParam().replace(*this);
    typeAmount(*session, "C", "321", kOreRow);
    leaveEditor(*session);

    RegenRecord alpha = regenAt(replaced, kAlpha);
    alpha.oreAmount = 321;
    EXPECT_EQ(regenDifferences(withRegen(replaced, kAlpha, alpha), regenFile()), "");
    EXPECT_EQ(regenDifferences(regenFileBytes(regenRecords), readAll(path(GetParam().kept))), "")
        << "the file before was written";
}

INSTANTIATE_TEST_SUITE_P(LiveGame, EditorAfterAReplacement, ::testing::ValuesIn(kReplacements),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- TWPLAN.DAT shortened while the editor is open ---------------------------

TEST_F(LiveGameEndToEnd, EditorNeverWritesPastAShortenedPlanetFile) {
    auto session = startMenu();
    openEditor(*session);
    step(*session, "+", 2, "Beta");
    step(*session, "+", 3, "Gamma");
    step(*session, "+", 4, "Delta");
    // The game cuts the file inside Delta's record: its creator bytes are
    // still in the file, its active byte is not.
    const off_t cut = static_cast<off_t>(kDelta * kPlanetFileRecordSize + 100);
    truncateTo(path("TWPLAN.DAT"), cut);
    Bytes expected = planetFileBytes(planets);
    expected.resize(static_cast<std::size_t>(cut));

    session->sendText("+");  // no wanderer after Delta now: it stays
    session->sendKeys("DC");
    session->sendText("y");
    ASSERT_TRUE(session->waitFor("Could not delete.")) << session->screenText();
    EXPECT_TRUE(waitAt(*session, kNoticeColumn, kNoticeRow, "A slot is no longer in TWPLAN.DAT."))
        << session->screenText();
    ASSERT_TRUE(session->waitForGone("Could not delete.")) << session->screenText();
    EXPECT_TRUE(showing(*session, 4, "Delta")) << session->screenText();

    typeAmount(*session, "C", "5", kOreRow);
    session->sendKeys("Escape");
    // Not saved: the form asks before it lets the edit go.
    ASSERT_TRUE(session->waitFor(kLeaveUnsaved)) << session->screenText();
    EXPECT_TRUE(waitAt(*session, kNoticeColumn, kNoticeRow, "Not saved. A slot is no longer in TWPLAN.DAT."))
        << session->screenText();
    session->sendText("y");
    ASSERT_TRUE(countShown(*session, 3)) << session->screenText();

    EXPECT_EQ(planetFile(), expected) << "TWPLAN.DAT: " << planetFile().size() << " bytes, expected " << cut;
    // Nine slots are left: ZORVELIX.DAT was rebuilt for them, the file before
    // kept whole.
    EXPECT_EQ(regenFile().size(), kDelta * kRegenRecordSize);
    EXPECT_EQ(regenDifferences(regenFileBytes(regenRecords), readAll(path("ZORVELIX.BAK"))), "");
}

// ---- the game writes while a move waits for the lock ------------------------

struct GameWhileMoveWaits {
    const char* name;
    void (*change)(LiveGameEndToEnd&);
    bool shortens;
};

void PrintTo(const GameWhileMoveWaits& row, std::ostream* out) { *out << row.name; }

const GameWhileMoveWaits kGameWhileMoveWaits[] = {
    {"GameWritesItsOwnBytes",
     [](LiveGameEndToEnd& game) {
         for (std::size_t slot = 0; slot < kSlots; ++slot) {
             std::uint8_t tail[kPlanetFileRecordSize - kPlanetRecordSize];
             for (std::size_t i = 0; i < sizeof tail; ++i) tail[i] = static_cast<std::uint8_t>(0xE0 ^ (slot + i));
             writeAt(game.path("TWPLAN.DAT"), static_cast<off_t>(slot * kPlanetFileRecordSize + kPlanetRecordSize),
                     tail, sizeof tail);
         }
     },
     false},
    {"GameChangesPlanetAndRegenRecords",
     [](LiveGameEndToEnd& game) {
         PlanetRecord alpha = game.planets[kAlpha];
         alpha.ore += 5000;
         alpha.fighters = 1;
         writePlanet(game.path("TWPLAN.DAT"), kAlpha, alpha);
         destroy(game.path("TWPLAN.DAT"), kBeta);
         writePlanet(game.path("TWPLAN.DAT"), kGamma, kessel());
         RegenRecord ghost = regenOfSlot(kGhost);  // recreated by this move
         ghost.revive = 1;
         ghost.commodityMode = kFixed;
         writeRegen(game.path("ZORVELIX.DAT"), kGhost, ghost);
     },
     false},
    {"GameShortensThePlanetFile",
     [](LiveGameEndToEnd& game) {
         truncateTo(game.path("TWPLAN.DAT"), static_cast<off_t>(kDelta * kPlanetFileRecordSize + 100));
     },
     true},
};

class MoveWaitingForTheGame : public LiveGameEndToEnd, public ::testing::WithParamInterface<GameWhileMoveWaits> {};

TEST_P(MoveWaitingForTheGame, MovesWhatIsOnFileWhenItHasTheLock) {
    ForeignLock lock(path("TWPLAN.DAT"), ForeignLock::Kind::write);
    ASSERT_TRUE(lock.held());
    UnattendedRun run(dir.path());
    ASSERT_TRUE(waitUntil([&] { return run.hasOpen("TWPLAN.DAT"); })) << run.output() << run.errors();
    GetParam().change(*this);
    const Bytes changed = planetFile();
    const Bytes regensBefore = regenFile();
    lock.release();
    EXPECT_EQ(run.wait(), 0) << run.errors();
    EXPECT_EQ(run.errors(), "");

    const Bytes after = planetFile();
    const Bytes regens = regenFile();
    if (GetParam().shortens) {
        // Rebuilt for the nine slots left, their settings kept, the file
        // before kept.
        const std::size_t slots = wholeRecords(changed);
        const std::vector<RegenRecord> left(regenRecords.begin(), regenRecords.begin() + static_cast<long>(slots));
        EXPECT_EQ(regenDifferences(regenFileBytes(left), regens), "");
        EXPECT_EQ(readAll(path("ZORVELIX.BAK")), regensBefore);
    } else {
        EXPECT_EQ(regens, regensBefore);
    }
    expectMoved(changed, after, regens);
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
}

INSTANTIATE_TEST_SUITE_P(LiveGame, MoveWaitingForTheGame, ::testing::ValuesIn(kGameWhileMoveWaits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the game holds its lock past the program's wait ------------------------

class LiveGameBusyEndToEnd : public LiveGameEndToEnd {};

// With the whole planet file locked by the game: the menu's move (F), the
// revive (E), the count of a menu started meanwhile, and the unattended
// move, all at once, so that the 10 seconds are waited once.
TEST_F(LiveGameBusyEndToEnd, WholeFileLockedEveryOperationSaysBusyAndChangesNothing) {
    const Bytes planetsBefore = planetFile();
    const Bytes regensBefore = regenFile();
    const std::string pidFile = dir.path() + "/../orbitrant-e2e-" + std::to_string(::getpid()) + ".pid";
    auto reviving = startMenu(4, pidFile);
    const pid_t revivingPid = pidIn(pidFile);
    std::remove(pidFile.c_str());
    ASSERT_GT(revivingPid, 0);
    auto moving = startMenu();
    ForeignLock lock(path("TWPLAN.DAT"), ForeignLock::Kind::write);
    ASSERT_TRUE(lock.held());
    const auto revivePressed = std::chrono::steady_clock::now();
    reviving->sendKeys("E");
    moving->sendKeys("F");
    TmuxSession starting(shellQuote(programPath()), dir.path());
    UnattendedRun run(dir.path());

    // One bound for the revive: busy within the one wait of 10 seconds, give
    // or take the polling (the count after it is read only once a key has
    // closed the revive's box).
    EXPECT_TRUE(waitAt(*reviving, 12, 7, kBusy, 15000)) << reviving->screenText();
    const auto reviveTook = std::chrono::steady_clock::now() - revivePressed;
    EXPECT_LT(reviveTook, std::chrono::milliseconds(12500));
    EXPECT_LE(openCount(revivingPid, "TWPLAN.DAT"), 1) << "no second store waits after the revive gave up";

    EXPECT_EQ(run.wait(30000), 75);
    const std::vector<std::string> errorLines = linesOf(run.errors());
    ASSERT_EQ(errorLines.size(), 1u) << run.errors();
    EXPECT_EQ(withoutTimeStamp(errorLines[0]).rfind("orbitrant: ", 0), 0u) << errorLines[0];
    EXPECT_NE(errorLines[0].find("busy"), std::string::npos) << errorLines[0];
    EXPECT_EQ(run.output().find("Done."), std::string::npos) << run.output();

    EXPECT_TRUE(waitAt(*moving, 17, 7, kBusy, 15000)) << moving->screenText();
    EXPECT_TRUE(waitAt(*moving, 17, 8, "Press a key...")) << moving->screenText();

    EXPECT_TRUE(waitAt(starting, 1, 16, kBusy, 15000)) << starting.screenText();
    EXPECT_TRUE(waitAt(starting, 1, 15, "Wanderers on file:? ")) << starting.screenText();

    // The revive changed nothing, and the count it shows is the one before.
    lock.release();
    EXPECT_TRUE(countShown(*reviving, 4)) << reviving->screenText();
    EXPECT_EQ(reviving->screenText().find("have been revived"), std::string::npos) << reviving->screenText();

    EXPECT_EQ(planetFile(), planetsBefore);
    EXPECT_EQ(regenFile(), regensBefore);
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_FALSE(dir.exists("ZORVELIX.BAK"));
}

// With one record locked by the game: the editor's save of that record waits
// and says busy, keeping the edit on the form; another editor saves another
// record meanwhile; the whole-file move gives up with status 75.
TEST_F(LiveGameBusyEndToEnd, OneRecordLockedOnlyItsChangesWait) {
    auto onAlpha = startMenu();
    auto onBeta = startMenu();
    openEditor(*onAlpha);
    openEditor(*onBeta);
    step(*onBeta, "+", 2, "Beta");
    ForeignLock lock(path("TWPLAN.DAT"), ForeignLock::Kind::write,
                     static_cast<off_t>(kAlpha * kPlanetFileRecordSize), static_cast<off_t>(kPlanetFileRecordSize));
    ASSERT_TRUE(lock.held());
    UnattendedRun run(dir.path());
    typeAmount(*onAlpha, "C", "500", kOreRow);
    onAlpha->sendText("+");

    typeAmount(*onBeta, "C", "600", kOreRow);
    step(*onBeta, "+", 3, "Gamma");
    EXPECT_EQ(regenAt(regenFile(), kBeta).oreAmount, 600) << "a lock on Alpha's record held up Beta's";

    EXPECT_TRUE(waitAt(*onAlpha, kNoticeColumn, kNoticeRow, kBusyNotSaved, 15000)) << onAlpha->screenText();
    EXPECT_TRUE(showing(*onAlpha, 1, "Alpha")) << onAlpha->screenText();
    EXPECT_TRUE(waitAt(*onAlpha, kValueColumn, kOreRow, "500 ")) << onAlpha->screenText();
    EXPECT_EQ(regenAt(regenFile(), kAlpha).oreAmount, regenRecords[kAlpha].oreAmount);
    EXPECT_EQ(run.wait(30000), 75) << run.errors();
    EXPECT_EQ(linesOf(run.errors()).size(), 1u) << run.errors();

    lock.release();
    step(*onAlpha, "+", 2, "Beta");
    EXPECT_EQ(textAt(*onAlpha, kNoticeColumn, kNoticeRow, std::strlen(kBusyNotSaved)),
              std::string(std::strlen(kBusyNotSaved), ' '))
        << "the notice stayed after the save";
    leaveEditor(*onAlpha);
    leaveEditor(*onBeta);

    std::vector<RegenRecord> expected = regenRecords;
    expected[kAlpha].oreAmount = 500;
    expected[kBeta].oreAmount = 600;
    EXPECT_EQ(regenDifferences(regenFileBytes(expected), regenFile()), "");
    EXPECT_EQ(planetDifferences(planetFileBytes(planets), planetFile()), "");
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
}

// ---- many runs, kills and cuts at random moments ----------------------------

class LiveGameStressEndToEnd : public ::testing::Test {
protected:
    GameDirectory dir;

    std::string path(const std::string& name) const { return dir.path() + "/" + name; }

    void makeGame(int records, int gamePlanets, int wanderers, int sectors = 1000) const {
        SampleGameOptions options;
        options.records = records;
        options.sectors = sectors;
        options.gamePlanets = gamePlanets;
        options.wanderers = wanderers;
        ASSERT_EQ(makeSampleGame(dir.path(), options), "");
    }
};

// Rounds of two unattended moves started together: each round adds two
// replenishments to every wanderer, none lost.
TEST_F(LiveGameStressEndToEnd, TwoMovesAtOnceBothReplenishEveryWanderer) {
    constexpr int kRecords = 32767;
    makeGame(kRecords, 100, kRecords - 201);
    const Bytes before = readAll(path("TWPLAN.DAT"));
    const int rounds = stressRuns(20);
    for (int round = 0; round < rounds; ++round) {
        UnattendedRun first(dir.path());
        UnattendedRun second(dir.path());
        const int firstStatus = first.wait();
        const int secondStatus = second.wait();
        ASSERT_EQ(firstStatus, 0) << "round " << round << ": " << first.errors();
        ASSERT_EQ(secondStatus, 0) << "round " << round << ": " << second.errors();
    }

    // Built-in defaults: cumulative, 100 ore, org and equ, 60 colonists.
    const Bytes after = readAll(path("TWPLAN.DAT"));
    ASSERT_EQ(after.size(), before.size());
    const std::int32_t moves = 2 * rounds;
    int wrong = 0;
    for (std::size_t slot = 0; slot < wholeRecords(before); ++slot) {
        PlanetRecord expected = planetAt(before, slot);
        if (carriesMarker(expected) && expected.active != 0) {
            expected.sector = planetAt(after, slot).sector;
            EXPECT_GE(expected.sector, 1);
            EXPECT_LE(expected.sector, 1000);
            expected.ore += 100 * moves;
            expected.org += 100 * moves;
            expected.equ += 100 * moves;
            expected.colonistsOre += 20 * moves;
            expected.colonistsOrg += 20 * moves;
            expected.colonistsEqu += 20 * moves;
            expected.moveCleared = 0;
        }
        Bytes image(before.begin() + static_cast<std::ptrdiff_t>(slot * kPlanetFileRecordSize),
                    before.begin() + static_cast<std::ptrdiff_t>((slot + 1) * kPlanetFileRecordSize));
        expected.encode(image.data());
        if (!std::equal(image.begin(), image.end(),
                        after.begin() + static_cast<std::ptrdiff_t>(slot * kPlanetFileRecordSize)) &&
            ++wrong <= 5) {
            ADD_FAILURE() << "slot " << slot << " after " << moves << " moves\n  expected " << describe(expected)
                          << "\n  actual   " << describe(planetAt(after, slot));
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(readAll(path("ZORVELIX.DAT")), regenFileBytes(std::vector<RegenRecord>(kRecords)));
    EXPECT_EQ(dir.readText("KESTRUM.RPT"), expectedReport(reportRows(after)));
}

// Counts of the records of a planet file against the image before a move.
struct Tally {
    int old = 0;
    int moved = 0;
    int torn = 0;
};

// Where a memory page of the file begins inside the bytes that the move
// changes in a record (88 to 137), if one does.
std::string pageNote(std::size_t slot) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t first = slot * kPlanetFileRecordSize + 88;
    const std::size_t boundary = (first / page + 1) * page;
    if (boundary > slot * kPlanetFileRecordSize + 137) return "";
    return " (a page of the file begins at its byte " + std::to_string(boundary - slot * kPlanetFileRecordSize) + ")";
}

Tally tallyAfterMove(const Bytes& before, const Bytes& after, std::size_t records, std::int16_t sectors) {
    Tally tally;
    const RegenRecord regen = everyStockChanges();
    for (std::size_t slot = 0; slot < records; ++slot) {
        const std::uint8_t* was = before.data() + slot * kPlanetFileRecordSize;
        const std::uint8_t* now = after.data() + slot * kPlanetFileRecordSize;
        switch (classify(was, now, regen, sectors)) {
        case RecordState::old:
            ++tally.old;
            break;
        case RecordState::moved:
            ++tally.moved;
            break;
        case RecordState::torn:
            if (++tally.torn <= 5) {
                ADD_FAILURE() << "slot " << slot << " is neither as it was nor wholly moved" << pageNote(slot)
                              << "\n  before " << describe(PlanetRecord::decode(was)) << "\n  after  "
                              << describe(PlanetRecord::decode(now));
            }
            break;
        }
    }
    return tally;
}

// A KESTRUM.RPT that is whole: the heading, rows, and the closing rule.
bool wholeReport(const std::string& text) {
    const std::string rule = "------------------------------------------ ------\r\n";
    const std::string heading =
        "\r\nOrbitrant Location Report\r\n\r\nPlanet Name                                Sector\r\n" + rule;
    if (text.rfind(heading, 0) != 0 || text.size() < heading.size() + rule.size()) return false;
    const std::size_t rows = text.size() - heading.size() - rule.size();  // 50 bytes each
    return rows % 50 == 0 && text.compare(text.size() - rule.size(), rule.size(), rule) == 0;
}

// SIGKILL at random moments of the move of 32,766 wanderers, then the next
// start; every third run also has to rebuild ZORVELIX.DAT first (it lacks a
// record).
TEST_F(LiveGameStressEndToEnd, KilledMoveLeavesEveryRecordWholeAndTheFilesWhole) {
    constexpr int kRecords = 32767;
    makeGame(kRecords, 0, kRecords - 1);
    const RegenRecord regen = everyStockChanges();
    const Bytes fullRegens = regenFileBytes(std::vector<RegenRecord>(kRecords, regen));
    const Bytes shortRegens = regenFileBytes(std::vector<RegenRecord>(kRecords - 1, regen));
    dir.writeFile("ZORVELIX.DAT", fullRegens);

    // One move to its end, to learn how long one takes here.
    Bytes before = readAll(path("TWPLAN.DAT"));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(moveOnce(dir.path()), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    Bytes after = readAll(path("TWPLAN.DAT"));
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(tallyAfterMove(before, after, kRecords, 1000).moved, kRecords - 1);

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, std::max<long>(took.count() * 5 / 4, 1000));
    const int kills = stressRuns(15);
    int cutShort = 0;  // kills that left some records moved and some not
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        const bool rebuild = round % 3 == 1;
        if (rebuild) dir.writeFile("ZORVELIX.DAT", shortRegens);
        const Bytes regensBefore = readAll(path("ZORVELIX.DAT"));
        before = readAll(path("TWPLAN.DAT"));
        {
            UnattendedRun run(dir.path());
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            run.kill(SIGKILL);
            const int status = run.wait();
            EXPECT_TRUE(status == 0 || status == 128 + SIGKILL) << status << " " << run.errors();
        }
        // The next start (the menu, left at once) completes a record that
        // the kill cut in two between two pages.
        {
            TmuxSession next(programCommand(), dir.path());
            ASSERT_TRUE(next.waitFor("Select ([ESC] to Exit):", 10000)) << next.screenText();
            next.sendKeys("Escape");
            ASSERT_TRUE(next.waitForGone("Select ([ESC] to Exit):", 10000)) << next.screenText();
        }
        after = readAll(path("TWPLAN.DAT"));
        ASSERT_EQ(after.size(), before.size()) << "TWPLAN.DAT changed its length";
        const Tally tally = tallyAfterMove(before, after, kRecords, 1000);
        ASSERT_EQ(tally.torn, 0);
        if (tally.moved > 0 && tally.moved < kRecords - 1) ++cutShort;

        const Bytes regens = readAll(path("ZORVELIX.DAT"));
        EXPECT_TRUE(regens == regensBefore || regens == fullRegens)
            << "ZORVELIX.DAT is neither the file before nor the rebuilt one: " << regens.size() << " bytes";
        if (dir.exists("ZORVELIX.BAK")) {
            EXPECT_EQ(readAll(path("ZORVELIX.BAK")), shortRegens) << "ZORVELIX.BAK is not the file before";
        }
        if (dir.exists("KESTRUM.RPT")) {
            EXPECT_TRUE(wholeReport(dir.readText("KESTRUM.RPT"))) << "KESTRUM.RPT is not whole";
        }
        removeLeftovers(dir.path());
        if (HasFailure()) break;
    }
    std::cerr << "[   info   ] " << cutShort << " of " << kills << " kills came in the middle of the writes\n";
}

// The game cuts TWPLAN.DAT short at a random moment of a move: the file keeps
// its new length, every whole record left is as it was or wholly moved, and
// status 0 means that every one of them was moved; on both ways of copying
// the records.
TEST_F(LiveGameStressEndToEnd, PlanetFileCutDuringAMoveIsNeverLengthened) {
    constexpr int kRecords = 32767;
    makeGame(kRecords, 0, kRecords - 1);
    const RegenRecord regen = everyStockChanges();
    dir.writeFile("ZORVELIX.DAT", regenFileBytes(std::vector<RegenRecord>(kRecords, regen)));
    const Bytes initial = readAll(path("TWPLAN.DAT"));

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(moveOnce(dir.path()), 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, std::max<long>(took.count(), 1000));
    std::uniform_int_distribution<off_t> cutAt(1, static_cast<off_t>(initial.size()) - 1);
    const int cuts = stressRuns(10);
    int cutShort = 0;  // moves that told of the cut
    // Every other cut with the records copied through a pipe, as on a
    // system that refuses process_vm_writev.
    for (int cut = 0; cut < 2 * cuts; ++cut) {
        const bool throughAPipe = cut % 2 == 1;
        SCOPED_TRACE("cut " + std::to_string(cut) + (throughAPipe ? ", through a pipe" : ""));
        if (throughAPipe) {
            ::setenv("ORBITRANT_RECORD_COPY", "pipe", 1);
        } else {
            ::unsetenv("ORBITRANT_RECORD_COPY");
        }
        dir.writeFile("TWPLAN.DAT", initial);
        const off_t length = cutAt(random);
        int status = -1;
        std::string errors;
        {
            UnattendedRun run(dir.path());
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            truncateTo(path("TWPLAN.DAT"), length);
            status = run.wait();
            errors = run.errors();
        }
        removeLeftovers(dir.path());
        const Bytes after = readAll(path("TWPLAN.DAT"));
        ASSERT_EQ(static_cast<off_t>(after.size()), length) << "TWPLAN.DAT was written past its new end";
        const std::size_t records = wholeRecords(after);
        const Tally tally = tallyAfterMove(initial, after, records, 1000);
        ASSERT_EQ(tally.torn, 0);
        // The bytes of the record cut in two: before or after its move.
        const std::size_t partial = after.size() - records * kPlanetFileRecordSize;
        if (partial > 0) {
            const std::uint8_t* was = initial.data() + records * kPlanetFileRecordSize;
            const std::uint8_t* now = after.data() + records * kPlanetFileRecordSize;
            std::uint8_t moved[kPlanetRecordSize];
            // The sector is random: its two bytes (121, 122) are not compared.
            movedPlanet(PlanetRecord::decode(was), regen, 1).encode(moved);
            bool asMoved = true;
            for (std::size_t i = 0; i < std::min(partial, kPlanetRecordSize); ++i) {
                if (i != 121 && i != 122 && moved[i] != now[i]) asMoved = false;
            }
            for (std::size_t i = kPlanetRecordSize; i < partial; ++i) {
                if (was[i] != now[i]) asMoved = false;
            }
            EXPECT_TRUE(std::equal(was, was + partial, now) || asMoved) << "the record cut in two was torn";
        }
        if (status != 0) ++cutShort;
        if (status == 0) {
            EXPECT_EQ(tally.old, records > 0 ? 1 : 0)
                << "status 0, yet " << tally.old << " records were not moved (slot 0 is never moved)";
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(status, 1) << errors;
            EXPECT_EQ(linesOf(errors).size(), 1u) << errors;
            EXPECT_NE(errors.find("shortened"), std::string::npos) << errors;
        }
        if (HasFailure()) break;
    }
    ::unsetenv("ORBITRANT_RECORD_COPY");
    std::cerr << "[   info   ] " << cutShort << " of " << 2 * cuts << " moves were cut short\n";
}

// SIGKILL at random moments of a batch creation (key B, 999 planets) in a
// game whose free slots lie between planets of the game's own; every other
// round with the records copied through a pipe.
TEST_F(LiveGameStressEndToEnd, KilledBatchCreationLeavesEveryRecordWhole) {
    constexpr std::size_t kRecords = 3000;
    std::vector<PlanetRecord> planets(kRecords);
    for (std::size_t slot = 1; slot < kRecords; slot += 3) planets[slot] = makeGamePlanet("Held", 5);
    for (std::size_t slot = 2; slot < kRecords; slot += 29) planets[slot] = makeWanderer("Older", 6);
    const Bytes initialPlanets = planetFileBytes(planets);
    std::vector<RegenRecord> regenRecords(kRecords);
    for (std::size_t slot = 0; slot < kRecords; ++slot) regenRecords[slot].oreAmount = static_cast<std::int32_t>(slot);
    const Bytes initialRegens = regenFileBytes(regenRecords);
    dir.writeFile("TWCFIG.DAT", configFileBytes(1000));
    std::vector<std::size_t> freeSlots;
    for (std::size_t slot = 1; slot < kRecords; ++slot) {
        if (planets[slot].active == 0) freeSlots.push_back(slot);
    }
    const std::string pidFile = dir.path() + "/../orbitrant-e2e-" + std::to_string(::getpid()) + ".pid";
    const std::string command = programCommand(pidFile);

    // Starts a batch of 999 and answers its questions; the time it was set off.
    const auto startBatch = [&](TmuxSession& session) {
        EXPECT_TRUE(session.waitFor("Select ([ESC] to Exit):", 10000)) << session.screenText();
        EXPECT_TRUE(waitUntil([&] { return cursorAt(session, 24, 13); })) << session.screenText();
        session.sendKeys("B");
        EXPECT_TRUE(session.waitFor("Create how many ->")) << session.screenText();
        session.sendText("999");
        session.sendKeys("Enter");
        EXPECT_TRUE(session.waitFor("(y/N)?")) << session.screenText();
        session.sendKeys("N");
        return std::chrono::steady_clock::now();
    };

    // One batch to its end, to learn how long one takes here.
    dir.writeFile("TWPLAN.DAT", initialPlanets);
    dir.writeFile("ZORVELIX.DAT", initialRegens);
    std::chrono::microseconds took{};
    {
        TmuxSession session(command, dir.path());
        const auto started = startBatch(session);
        ASSERT_TRUE(session.waitFor("999 planets created.", 60000)) << session.screenText();
        took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    }

    std::mt19937 random = seededGenerator();
    std::uniform_int_distribution<long> delay(0, took.count());
    const int kills = stressRuns(5);
    int cutShort = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        dir.writeFile("TWPLAN.DAT", initialPlanets);
        dir.writeFile("ZORVELIX.DAT", initialRegens);
        std::remove(pidFile.c_str());
        {
            // Every other round with the records copied through a pipe.
            const std::string roundCommand =
                round % 2 == 0 ? command
                               : "sh -c 'echo $$ > " + pidFile + "; export ORBITRANT_RECORD_COPY=pipe; exec \"$0\"' " +
                                     shellQuote(programPath());
            TmuxSession session(roundCommand, dir.path());
            startBatch(session);
            std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
            const pid_t pid = pidIn(pidFile);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::kill(pid, SIGKILL), 0);
            ASSERT_TRUE(waitUntil([&] { return processEnded(pid); })) << "process " << pid << " lives on";
        }
        // The next start (the menu, left at once) completes a record that
        // the kill cut in two.
        {
            TmuxSession next(programCommand(), dir.path());
            ASSERT_TRUE(next.waitFor("Select ([ESC] to Exit):", 10000)) << next.screenText();
            next.sendKeys("Escape");
            ASSERT_TRUE(next.waitForGone("Select ([ESC] to Exit):", 10000)) << next.screenText();
        }
        const Bytes after = readAll(path("TWPLAN.DAT"));
        const Bytes regens = readAll(path("ZORVELIX.DAT"));
        ASSERT_EQ(after.size(), initialPlanets.size()) << "TWPLAN.DAT changed its length";
        ASSERT_EQ(regens.size(), initialRegens.size()) << "ZORVELIX.DAT changed its length";

        // The new wanderers fill the lowest free slots, one batch alike.
        std::size_t planted = 0;
        while (planted < freeSlots.size() && !sameRecord(after, initialPlanets, freeSlots[planted])) ++planted;
        std::vector<PlanetRecord> expected = planets;
        if (planted > 0) {
            const PlanetRecord batch = planetAt(after, freeSlots[0]);
            EXPECT_TRUE(carriesMarkerAlone(batch) && batch.active == 1 && batch.name() == "Wanderer")
                << describe(batch);
            for (std::size_t i = 0; i < planted; ++i) expected[freeSlots[i]] = batch;
        }
        EXPECT_EQ(planetDifferences(planetFileBytes(expected), after), "") << planted << " planted before the kill";
        // Settings: the planted slots' are the defaults; so may be the next
        // free slot's (written just before its planet); no other changed.
        std::vector<RegenRecord> expectedRegens = regenRecords;
        for (std::size_t i = 0; i < planted; ++i) expectedRegens[freeSlots[i]] = regenRecords[0];
        if (planted < freeSlots.size() && regenAt(regens, freeSlots[planted]) == regenRecords[0]) {
            expectedRegens[freeSlots[planted]] = regenRecords[0];
        }
        EXPECT_EQ(regenDifferences(regenFileBytes(expectedRegens), regens), "");
        if (planted > 0 && planted < 999) ++cutShort;
        if (HasFailure()) break;
    }
    std::cerr << "[   info   ] a batch took " << took.count() / 1000 << " ms; " << cutShort << " of " << kills
              << " kills came in the middle of it\n";
    std::remove(pidFile.c_str());
}

}  // namespace
