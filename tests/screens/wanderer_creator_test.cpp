// Creation of one wanderer or a batch: the prepared record, the slots taken,
// the dialogues and the list file.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/console_stream.h"
#include "rules/random.h"
#include "screens/wanderer_creator.h"
#include "ops_fixture.h"
#include "support/faulty_file_access.h"

using namespace orbitrant;

namespace {

// The nine values a creation draws, in the order it draws them.
struct Draws {
    // The constants below use designated initializers, which C++ accepts only in declaration
    // order, so moving a member here means moving it in both constants too.
    std::uint8_t kind;
    std::int16_t sector;
    std::int32_t ore;
    std::int32_t org;
    std::int32_t equ;
    std::int32_t fighters;
    std::int32_t colonistsOre;
    std::int32_t colonistsOrg;
    std::int32_t colonistsEqu;
};

// What seed 1 draws with 500 sectors, and seed 7 with 300.
constexpr Draws kSeed1With500Sectors{.kind = 0, .sector = 2, .ore = 333, .org = 258, .equ = 338, .fighters = 554,
                                     .colonistsOre = 26, .colonistsOrg = 9, .colonistsEqu = 35};
// The drawn sector depends on the game's sector count as well as on the seed, so a test that uses
// this record must write its game with 300 sectors and set a fresh Random(7) just before the
// creation.
constexpr Draws kSeed7With300Sectors{.kind = 0, .sector = 290, .ore = 330, .org = 305, .equ = 322, .fighters = 596,
                                     .colonistsOre = 22, .colonistsOrg = 7, .colonistsEqu = 36};

// The record a creation prepares: a wanderer named "Wanderer" with the
// values drawn.
PlanetRecord createdWanderer(const Draws& draws) {
    // Fields that are not drawn keep what makeWanderer gives them, so the byte comparison of the
    // whole file rests on that helper as well as on the draws.
    PlanetRecord planet = makeWanderer("Wanderer", draws.sector);
    planet.kind = draws.kind;
    planet.ore = draws.ore;
    planet.org = draws.org;
    planet.equ = draws.equ;
    planet.fighters = draws.fighters;
    planet.colonistsOre = draws.colonistsOre;
    planet.colonistsOrg = draws.colonistsOrg;
    planet.colonistsEqu = draws.colonistsEqu;
    return planet;
}

// regensFor puts this record in slot 0, and a new wanderer is expected to receive a copy of it in
// its own slot. The values differ from those of otherRegen, and the negative amounts show that the
// copy is made without clamping.
RegenRecord customDefaults() {
    RegenRecord regen;
    regen.revive = 1;
    regen.commodityMode = 1;
    regen.oreAmount = 1234;
    regen.colonistAmount = -9;
    regen.creditAmount = 777;
    regen.fighterAmount = -5;
    return regen;
}

// Filler for the slots other than 0. A slot that still equals this record after a creation was
// left alone.
RegenRecord otherRegen() {
    RegenRecord regen;
    regen.oreAmount = 1;
    regen.fighterMode = 1;
    return regen;
}

// Slot 0 free (never used), slot 1 taken, slot 2 a destroyed wanderer, slot 3
// taken, then `free` free slots of the game's own.
std::vector<PlanetRecord> layout(int free) {
    // Slot 0 is inactive, yet the tests expect a creation to pass over it: the first wanderer goes
    // to slot 2, the next ones to 4, 5 and on.
    std::vector<PlanetRecord> planets = {makeGamePlanet("Origin", 1, 0), makeGamePlanet("Taken", 2),
                                         makeWanderer("Destroyed", 3, 0), makeWanderer("Alive", 4)};
    // The result has 4 + free records, of which 1 + free can be taken. Callers give regensFor the
    // same total, so layout(2) goes with regensFor(6) and offers slots 2, 4 and 5.
    for (int i = 0; i < free; ++i) {
        planets.push_back(makeGamePlanet("Rubble", 5, 0));
    }
    return planets;
}

// The count must be at least 1, because record 0 is overwritten without a check.
std::vector<RegenRecord> regensFor(std::size_t count) {
    std::vector<RegenRecord> regens(count, otherRegen());
    regens[0] = customDefaults();
    return regens;
}

// Runs the creator against the fixture's console, keyboard, game directory and random source. A
// test writes the game, sets the seed and queues its keys first, then calls create, which returns
// only when the creator has read what it needs.
class CreatorTest : public OpsTest {
protected:
    // Runs one creation with the keys given; `check` looks at the screen
    // while the creator's box is still up.
    template <typename Check>
    Outcome create(CreationMode mode, Check check) { return create(mode, dir.files(), check); }
    // The same on `files` (the directory's through a faulty access, say).
    template <typename Check>
    Outcome create(CreationMode mode, const GameFiles& files, Check check) {
        // The creator is a local, so its box stays on the screen until this function returns. That
        // is why the check runs in here: a test that looked at the screen after create would find
        // the box gone.
        WandererCreator creator(console(), files, random);
        const Outcome result = creator.createWanderer(mode);
        check();
        // Sets the text window back to the full screen of 80 by 25, so that a test calling create
        // twice does not start its second run inside the first one's window.
        screen() << setWindow(1, 1, 80, 25);
        return result;
    }
    // For tests that look only at the outcome, the files or the noted text, and not at the box
    // itself.
    Outcome create(CreationMode mode) {
        return create(mode, [] {});
    }
};

TEST_F(CreatorTest, OneWandererTakesTheLowestFreeSlotByteForByte) {
    writeGame(layout(2), regensFor(6), 500);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    const PlanetRecord expected = createdWanderer(kSeed1With500Sectors);
    random = Random(1);
    // One key closes the box. The second is a spare that must still be pending at the end, which
    // proves that the creator waits for a key here and reads no more than one.
    platform().queueKeys({'k', 'l'});

    const Outcome result = create(CreationMode::one, [&] {
        EXPECT_TEXT_AT(17, 7, "Wanderer Created.");
        EXPECT_TEXT_AT(17, 9, "You can use TEDIT to tailor the planet to your");
        EXPECT_TEXT_AT(17, 10, "specific needs.  However, do *NOT* try to edit");
        EXPECT_TEXT_AT(17, 11, "the CREATOR name of the planet.");
        // These are the double-line corners of code page 437, upper left and lower right, so the
        // frame covers columns 15 to 64 and rows 5 to 14.
        EXPECT_EQ(console().cell(15, 5).character, 0xC9);
        EXPECT_EQ(console().cell(64, 14).character, 0xBC);
        EXPECT_EQ(console().cell(17, 7).attribute, 0x1A);
    });
    EXPECT_EQ(result, Outcome::done);
    EXPECT_EQ(platform().pendingKeys(), 1u);
    // The box of a single successful creation waits for a key without showing the prompt that the
    // failures and the batch show.
    EXPECT_FALSE(noted("Press a key..."));

    Bytes wanted = before;
    // The new record is patched into a copy of the old file and the whole files are compared, so a
    // wrong field and a stray write to another slot both fail the test.
    expected.encode(wanted.data() + 2 * kPlanetFileRecordSize);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), wanted) << "slot 2, bytes 0-139, and nothing else";
    // The draws of seed 1, read at their offsets: kind 0, sector 2, ore 333,
    // org 258, equ 338, fighters 554, colonists 26, 9 and 35.
    const Bytes planets = dir.readFile("TWPLAN.DAT");
    const std::size_t at = 2 * kPlanetFileRecordSize;
    // Joins little-endian bytes without sign extension, which is enough for the non-negative
    // values checked here. Ore 333 is stored as 4D 01 00 00 and read back as 77 + 1 * 256.
    const auto word = [&](std::size_t offset, std::size_t size) {
        std::int64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value |= std::int64_t{planets[at + offset + i]} << (8 * i);
        return value;
    };
    // Fixed offsets are used because the comparison above builds its bytes with encode: if encode
    // put a field in the wrong place, both sides there would agree, and only these literal
    // positions would show it.
    const std::pair<std::size_t, std::int64_t> draws[] = {{115, 0},   {121, 2},  {100, 333}, {104, 258}, {108, 338},
                                                          {116, 554}, {88, 26},  {92, 9},    {96, 35}};
    for (const auto& [offset, value] : draws) {
        // The width follows the field: one byte for the kind at 115, two for the sector at 121,
        // four for the others. A wider read would take in bytes of the neighbouring fields.
        EXPECT_EQ(word(offset, offset == 115 ? 1 : offset == 121 ? 2 : 4), value) << "offset " << offset;
    }
    const Bytes regens = dir.readFile("ZORVELIX.DAT");
    // The new slot gets the defaults of record 0, while slot 4, the next free one, keeps its old
    // record.
    EXPECT_EQ(regenAt(regens, 2), customDefaults());
    EXPECT_EQ(regenAt(regens, 4), otherRegen());
    EXPECT_EQ(console().rowText(7), std::string(80, ' ')) << "the box goes with the creator";
}

TEST_F(CreatorTest, SectorCountOneGivesSectorOne) {
    // With a single sector the only valid result is 1 whatever the seed, so a draw that could give
    // 0 or run one past the count would show here.
    writeGame(layout(3), regensFor(7), 1);
    random = Random(99);
    platform().queueKeys({'k'});
    EXPECT_EQ(create(CreationMode::one), Outcome::done);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 2).sector, 1);
}

TEST_F(CreatorTest, NoFreeSlotWritesNothing) {
    // Slot 0 is inactive and slot 1 is taken. The creation must still report that no slot is
    // available, which pins down that slot 0 does not count as free.
    writeGame({makeGamePlanet("Origin", 1, 0), makeGamePlanet("Taken", 2)}, regensFor(2));
    const Bytes before = dir.readFile("TWPLAN.DAT");
    platform().queueKeys({'k', 'l'});

    // The message in two rows, inside the frame in column 64.
    EXPECT_EQ(create(CreationMode::one, [&] {
                  EXPECT_TEXT_AT(17, 8, "There are no available slots in the planet ");
                  EXPECT_TEXT_AT(17, 9, "file.");
                  EXPECT_TEXT_AT(17, 10, "Press a key...");
                  EXPECT_EQ(console().cell(64, 8).character, 0xBA);
              }),
              Outcome::nothingToDo);
    EXPECT_EQ(platform().pendingKeys(), 1u);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
}

TEST_F(CreatorTest, StoreThatCannotOpenSaysWhy) {
    // Only the configuration is written, so the sector count can be read and the missing planet
    // file is what stops the creation.
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    platform().queueKeys({'k'});
    EXPECT_EQ(create(CreationMode::one, [&] {
                  EXPECT_TEXT_AT(17, 8, "TWPLAN.DAT not found.");
                  EXPECT_TEXT_AT(17, 11, "Press a key...");
              }),
              Outcome::failed);
    // Trying to open the store must not create the file that was missing.
    EXPECT_FALSE(dir.exists("TWPLAN.DAT"));
}

TEST_F(CreatorTest, MissingSectorCountPlantsNothing) {
    writeGame(layout(2), regensFor(6));
    std::filesystem::remove(dir.path() + "/TWCFIG.DAT");
    const Bytes before = dir.readFile("TWPLAN.DAT");

    platform().queueKeys({'k'});
    EXPECT_EQ(create(CreationMode::one, [&] {
                  EXPECT_TEXT_AT(17, 8, "Cannot read the game's sector count");
                  EXPECT_TEXT_AT(17, 9, "from TWCFIG.DAT.");
                  EXPECT_TEXT_AT(17, 11, "Press a key...");
              }),
              Outcome::failed);

    // A configuration that is present but gives zero sectors is treated like a missing one, since
    // no sector could be drawn from it.
    dir.writeFile("TWCFIG.DAT", configFileBytes(0));
    // Only the first key is used, to close the message. The count, Enter and the answer stay
    // queued, because the sector count is checked before the batch asks its questions.
    platform().queueKeys({'k', '3', '\r', 'n'});
    EXPECT_EQ(create(CreationMode::batch, [&] {
                  EXPECT_TEXT_AT(17, 7, "Cannot read the game's sector count");
                  EXPECT_TEXT_AT(17, 8, "from TWCFIG.DAT.");
                  EXPECT_TEXT_AT(17, 10, "Press a key...");
              }),
              Outcome::failed);
    EXPECT_EQ(platform().pendingKeys(), 3u) << "no count is asked";
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
}

TEST_F(CreatorTest, FailedWriteIsNotShownAsCreated) {
    writeGame(layout(2), regensFor(6));
    FaultyFileAccess files(dir.access());
    // Fails the first record write to the planet file, so not even one wanderer can be completed
    // and the success text must not appear at any moment.
    files.failCall(FileOperation::writeRecords, 0, "TWPLAN");
    platform().queueKeys({'k'});

    EXPECT_EQ(create(CreationMode::one, dir.files().through(files),
                     [&] { EXPECT_TEXT_AT(17, 8, "Could not write the new wanderer."); }),
              Outcome::failed);
    EXPECT_FALSE(noted("Wanderer Created."));
}

TEST_F(CreatorTest, BatchWithoutListShowsEachStep) {
    writeGame(layout(4), regensFor(8), 300);
    const PlanetRecord expected = createdWanderer(kSeed7With300Sectors);
    random = Random(7);
    // The count needs Enter, but the question takes its answer from a single key, so no Enter
    // follows the n. Of the two keys queued next, the first ends the key wait and the second is
    // the spare.
    platform().queueText("3\rn");
    platform().queueKeys({'k', 'l'});

    EXPECT_EQ(create(CreationMode::batch, [&] {
                  EXPECT_TEXT_AT(17, 7, "Create how many ->3 ");
                  EXPECT_EQ(console().cell(35, 7).attribute, 0x1E) << "the count echoes in yellow";
                  EXPECT_TEXT_AT(17, 9, "Use a list file for planet names (y/N)?No ");
                  EXPECT_TEXT_AT(17, 11, "Creating planets...");
                  EXPECT_TEXT_AT(17, 12, "   Wanderer ");
                  EXPECT_TEXT_AT(17, 13, "   Wanderer ");
                  EXPECT_TEXT_AT(17, 14, "   Wanderer ");
                  // The 47 blanks cover columns 17 to 63, everything up to the frame in column 64,
                  // so leftovers anywhere in the row are caught.
                  EXPECT_TEXT_AT(17, 15, std::string(47, ' '));
                  EXPECT_TEXT_AT(17, 16, "3 planets created.");
                  EXPECT_TEXT_AT(17, 18, "Press a key...");
                  EXPECT_EQ(console().cell(15, 19).character, 0xC8);
              }),
              Outcome::done);
    EXPECT_EQ(platform().pendingKeys(), 1u);

    const Bytes planets = dir.readFile("TWPLAN.DAT");
    const Bytes regens = dir.readFile("ZORVELIX.DAT");
    // Slot 3 is taken and is passed over. All three slots are compared with one record, so a batch
    // draws its values once and gives the same ones to each of its planets.
    for (const std::size_t slot : {2u, 4u, 5u}) {
        EXPECT_EQ(planetAt(planets, slot), expected) << "slot " << slot;
        EXPECT_EQ(regenAt(regens, slot), customDefaults()) << "slot " << slot;
    }
    // Slot 6 is the fourth free slot and must stay free when only three planets are asked for.
    EXPECT_EQ(planetAt(planets, 6).active, 0);
}

struct ListCase {
    const char* label;
    std::string list;
    int count;
    // Holds one entry for each planet created, so its size equals the count, fallback names
    // included.
    std::vector<std::string> names;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label when a case
// fails, instead of the bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.label; }

class CreatorListTest : public CreatorTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(CreatorListTest, NamesComeFromTheList) {
    const ListCase& c = GetParam();
    writeGame(layout(8), regensFor(12));
    dir.writeText("names.txt", c.list);
    // The keys in order: the count and Enter, y by itself, the file name and Enter. The k queued
    // after them ends the final key wait, so nothing may be left over.
    platform().queueText(std::to_string(c.count) + "\ry" + "names.txt\r");
    platform().queueKeys({'k'});

    EXPECT_EQ(create(CreationMode::batch), Outcome::done);
    EXPECT_EQ(platform().pendingKeys(), 0u);
    const Bytes planets = dir.readFile("TWPLAN.DAT");
    // The free slots of layout(8) in the order they are filled; slots 0, 1 and 3 are missing on
    // purpose.
    const std::size_t slots[] = {2, 4, 5, 6, 7, 8, 9, 10, 11};
    for (std::size_t i = 0; i < c.names.size(); ++i) {
        EXPECT_EQ(planetAt(planets, slots[i]).name(), c.names[i]) << "planet " << i;
        EXPECT_EQ(planetAt(planets, slots[i]).active, 1);
    }
    // Looks at the slot after the last planet, so a case may hold at most eight names. Five names
    // check slots[5], which is slot 7.
    EXPECT_EQ(planetAt(planets, slots[c.names.size()]).active, 0);
    for (const std::string& name : c.names) {
        EXPECT_TRUE(noted(name)) << name;
    }
}

// A name keeps at most 41 characters, and the rest of a long line is dropped, not used as the next
// name: 80 L give 41 L, then Next. The literals after \x1a and \xB1 are split because a hex escape
// swallows every hexadecimal digit that follows, here Cc or a. The string with a zero byte passes
// its length, 9, or it would end at the zero. The euro sign has no place in code page 437 and
// becomes a question mark, while the lone byte E9, which is not valid UTF-8, is kept as it is.
INSTANTIATE_TEST_SUITE_P(
    Lists, CreatorListTest,
    ::testing::Values(
        ListCase{"FiveEmptyLong", "Alpha\n\n" + std::string(45, 'B') + "\n", 3, {"Alpha", "", std::string(41, 'B')}},
        ListCase{"LastLineWithoutLineFeed", "One\nTwo", 2, {"One", "Two"}},
        ListCase{"CarriageReturnsDropped", "Ca\r\nD\re\rf\n", 2, {"Ca", "Def"}},
        ListCase{"Byte26EndsTheFile", std::string("Aa\nBb\x1a") + "Cc\n", 3, {"Aa", "Bb", "Wanderer"}},
        ListCase{"ListRunsOut", "A\nB\n", 5, {"A", "B", "Wanderer", "Wanderer", "Wanderer"}},
        ListCase{"LongLineGivesOneName", std::string(80, 'L') + "\nNext\n", 2, {std::string(41, 'L'), "Next"}},
        ListCase{"LineOfOneFullPiece", std::string(69, 'P') + "\nX\n", 2, {std::string(41, 'P'), "X"}},
        ListCase{"LineJustShortOfAPiece", std::string(68, 'Q') + "\nY\n", 2, {std::string(41, 'Q'), "Y"}},
        ListCase{"ZeroByteEndsTheName", std::string("Ab\0cd\nEf\n", 9), 2, {"Ab", "Ef"}},
        ListCase{"RunOutStaysOut", "", 2, {"Wanderer", "Wanderer"}},
        // Names written in UTF-8 are stored in the game's code page 437.
        ListCase{"Utf8NamesInCodePage437", "Caf\xC3\xA9\r\nEspa\xC3\xB1" "a \xE2\x82\xAC\nCaf\xE9\n", 3,
                 {"Caf\x82", "Espa\xA4" "a ?", "Caf\xE9"}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.label; });

TEST_F(CreatorTest, BatchWithListShowsTheFileName) {
    writeGame(layout(2), regensFor(6));
    dir.writeText("n.lst", "First\n\nThird\n");
    // The capital Y is accepted as well, and the n right after it already belongs to the file
    // name.
    platform().queueText("2\rYn.lst\r");
    platform().queueKeys({'k'});

    // The key wait's line lies one row below the window: it scrolls up once.
    EXPECT_EQ(create(CreationMode::batch, [&] {
                  EXPECT_TEXT_AT(17, 8, "Use a list file for planet names (y/N)?Yes");
                  EXPECT_TEXT_AT(17, 10, "Enter the name of the file ->n.lst");
                  EXPECT_TEXT_AT(17, 12, "Creating planets...");
                  EXPECT_TEXT_AT(17, 13, "   First ");
                  // The second planet takes the empty name of the list's blank line, so its row is
                  // blank. The blank row after it is the usual gap before the count.
                  EXPECT_TEXT_AT(17, 14, std::string(47, ' '));
                  EXPECT_TEXT_AT(17, 15, std::string(47, ' '));
                  EXPECT_TEXT_AT(17, 16, "2 planets created.");
                  EXPECT_TEXT_AT(17, 18, "Press a key...");
                  EXPECT_EQ(console().cell(64, 18).character, 0xBA) << "the frame stays";
              }),
              Outcome::done);
    // A blank line counts as a name of its own: slot 4, the second one filled, gets the empty
    // name, not Third and not Wanderer.
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 4).name(), "");
}

// A list file that does not open is said, with the file and the reason on
// one row, and nothing is planted.
struct UnopenableListCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* typed;     // the name typed
    // Runs after the game is written and before the planet file is read for comparison, so it can
    // put something in the way of the list's name.
    void (*prepare)(const GameDirectory&);
    // For the long name this is only the row that holds it, as the message there takes several
    // rows.
    const char* told;
};

void PrintTo(const UnopenableListCase& c, std::ostream* out) { *out << c.name; }

// Enter with no file name is not a way to cancel: it fails like a missing file, and the message
// says "the list file" where the name would stand.
const UnopenableListCase kUnopenableLists[] = {
    {"Missing", "nosuch.txt", [](const GameDirectory&) {}, "Cannot open nosuch.txt: No such file or directory."},
    {"Directory", "names", [](const GameDirectory& d) { std::filesystem::create_directory(d.path() + "/names"); },
     "Cannot open names: Is a directory."},
    {"Empty", "", [](const GameDirectory&) {}, "Cannot open the list file: No such file or directory."},
    // Too long for one row with the reason: the rows part at blanks, the
    // name whole on a row of its own.
    {"LongNameIsShownWhole", "/srv/games/tw2/lists/a-long-directory-name-for-lists/names.txt", [](const GameDirectory&) {},
     "/srv/games/tw2/lists/a-long-directory-name-for-lists/names.txt: No such"},
};

class UnopenableList : public CreatorTest, public ::testing::WithParamInterface<UnopenableListCase> {};

TEST_P(UnopenableList, IsSaidAndNothingIsPlanted) {
    writeGame(layout(2), regensFor(6));
    GetParam().prepare(dir);
    const Bytes before = dir.readFile("TWPLAN.DAT");
    platform().queueText(std::string("2\ry") + GetParam().typed + "\r");
    platform().queueKeys({'k'});
    EXPECT_EQ(create(CreationMode::batch, [&] { EXPECT_TRUE(noted(GetParam().told)); }), Outcome::failed);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
    // The list is opened before the planting begins, so a list that fails must leave no trace of
    // the heading.
    EXPECT_FALSE(noted("Creating planets..."));
    EXPECT_TRUE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CreatorTest, UnopenableList, ::testing::ValuesIn(kUnopenableLists),
                         [](const auto& info) { return std::string(info.param.name); });

// The name takes 64 characters, on the prompt's row and the next; a
// relative name is taken from the game directory.
TEST_F(CreatorTest, FileNameTakesSixtyFourCharactersOverTwoRows) {
    // layout(1) has slots 2 and 4 to give, and the single wanderer asked for goes to slot 2.
    writeGame(layout(1), regensFor(5));
    const std::string folder = "lists-of-wanderer-names-for-the-spring-season";
    std::filesystem::create_directory(dir.path() + "/" + folder);
    const std::string name = folder + "/names-01.txt";  // 58 characters
    ASSERT_EQ(name.size(), 58u);
    // Typed with a wrong end that runs onto the next row, taken back over the
    // row's wrap, then typed right; the 65th character is refused.
    platform().queueText("1\ry" + name.substr(0, 20) + std::string(30, 'x'));
    // Takes back exactly the 30 wrong characters and leaves the first 20 of the name, from which
    // the typing goes on.
    for (int i = 0; i < 30; ++i) platform().queueKeys({keys::backspace});
    // The 20 characters kept, the 38 left of the name and seven digits make 65. The 7 is the one
    // refused, so the entry ends in 123456.
    platform().queueText(name.substr(20) + "1234567\r");
    // The list is stored under the 64-character name, 58 + 6. It can only be found if the entry
    // kept exactly that many characters.
    dir.writeText(name + "123456", "Long path\n");
    platform().queueKeys({'k'});
    EXPECT_EQ(create(CreationMode::batch, [&] {
                  // The prompt and the first 18 characters on one row, the
                  // rest on the next (rows 11 and 12 until the count line
                  // scrolls the window up one row).
                  EXPECT_TEXT_AT(17, 10, "Enter the name of the file ->" + name.substr(0, 18));
                  // The remaining 40 characters and six digits fill 46 of the row's 47 columns;
                  // the blank at the end shows that the 7 was not echoed.
                  EXPECT_TEXT_AT(17, 11, name.substr(18) + "123456 ");
              }),
              Outcome::done);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 2).name(), "Long path");
}

TEST_F(CreatorTest, BatchStopsWhenTheFileIsFull) {
    writeGame(layout(1), regensFor(5));
    // The second Enter answers the list question with its default, No. Five planets are asked for
    // while only slots 2 and 4 can be taken.
    platform().queueText("5\r\r");
    platform().queueKeys({'k'});

    EXPECT_EQ(create(CreationMode::batch, [&] {
                  EXPECT_TEXT_AT(17, 9, "Use a list file for planet names (y/N)?No");
                  EXPECT_TEXT_AT(17, 12, "   Wanderer ");
                  EXPECT_TEXT_AT(17, 13, "   Wanderer ");
                  EXPECT_TEXT_AT(17, 14, std::string(47, ' '));
                  // Running out of slots is no failure: the planets already written stay and are
                  // counted, and the outcome is still done.
                  EXPECT_TEXT_AT(17, 15, "No more room in planet data file.");
                  EXPECT_TEXT_AT(17, 16, "2 planets created.");
              }),
              Outcome::done);
}

TEST_F(CreatorTest, FailedWriteStopsTheBatchAndIsNotCounted) {
    writeGame(layout(4), regensFor(8));
    FaultyFileAccess files(dir.access());
    // The failing call falls within the second planet's creation, so slot 2 keeps the first
    // wanderer while 4 and 5 stay free. The number depends on how many writes one creation makes
    // and has to follow if that changes.
    files.failCall(FileOperation::writeRecords, 2, "TWPLAN");
    platform().queueText("3\rn");
    platform().queueKeys({'k'});

    EXPECT_EQ(create(CreationMode::batch, dir.files().through(files), [&] {
                  EXPECT_TEXT_AT(17, 14, "Could not write the new wanderer.");
                  // The file and the system's reason under it.
                  EXPECT_TEXT_AT(17, 15, "TWPLAN.DAT: Input/output error");
                  EXPECT_TEXT_AT(17, 16, "1 planets created.");
              }),
              Outcome::failed);
    // A failed write must not be mistaken for a full file, though both end the batch early.
    EXPECT_FALSE(noted("No more room in planet data file."));
    const Bytes planets = dir.readFile("TWPLAN.DAT");
    EXPECT_EQ(planetAt(planets, 2).active, 1);
    EXPECT_EQ(planetAt(planets, 4).active, 0);
    EXPECT_EQ(planetAt(planets, 5).active, 0);
}

// The batch's count as typed: a whole number from 0 to 999 is taken (0 plants
// nothing and says so); anything else is refused with the range under the
// prompt and typed again; ESC, or Enter with nothing typed, ends the
// creation at once. A fourth character rings the bell and is not taken, and
// the count is then refused as well, unless a character was taken back
// after it.
struct CountCase {
    const char* label;
    std::string keys;  // everything the operator types; a spare key follows
    int planted;
    bool asked;        // "Use a list file for planet names (y/N)?"
    bool refused;      // the range line was shown
    bool pressAKey;    // the creation ended with "Press a key..."
    int bells = 0;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.label; }

class CreatorCountTest : public CreatorTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CreatorCountTest, TakesRefusesOrEnds) {
    const CountCase& c = GetParam();
    // Of the 124 slots 121 can be taken, enough for the largest case, which plants 105; otherwise
    // a full file could hide a wrong count.
    writeGame(layout(120), regensFor(124));
    // Counts the records in use. Slots 1 and 3 are active from the start, so the test compares the
    // difference before and after.
    const auto active = [](const Bytes& planets) {
        int count = 0;
        for (std::size_t slot = 0; slot < planets.size() / kPlanetFileRecordSize; ++slot) {
            count += planetAt(planets, slot).active != 0 ? 1 : 0;
        }
        return count;
    };
    const int before = active(dir.readFile("TWPLAN.DAT"));
    // The z is the spare key: had the creation read one key too many, it would be gone, and one
    // too few would leave two pending.
    platform().queueText(c.keys + "z");

    EXPECT_EQ(create(CreationMode::batch), Outcome::done);
    EXPECT_EQ(platform().pendingKeys(), 1u) << "the creation took the keys it was given and no more";
    EXPECT_EQ(active(dir.readFile("TWPLAN.DAT")) - before, c.planted);
    EXPECT_EQ(noted("Use a list file for planet names (y/N)?"), c.asked);
    EXPECT_EQ(noted("Planets: 0 to 999"), c.refused);
    EXPECT_EQ(noted("Press a key..."), c.pressAKey);
    EXPECT_EQ(platform().bells, c.bells);
}

// The fourth character of 1000 rings the bell and leaves 100. Enter then refuses the entry instead
// of taking 100, but a backspace first gives 10, which is accepted, and a 5 typed after that gives
// 105. Blanks alone count as nothing typed and end the creation. In DigitsThenLetter the first
// Enter is refused and the second, on the emptied entry, ends it.
INSTANTIATE_TEST_SUITE_P(
    Counts, CreatorCountTest,
    ::testing::Values(CountCase{"Two", "2\rnk", 2, true, false, true},
                      CountCase{"Zero", "0\rk", 0, false, false, true},
                      CountCase{"Empty", "\r", 0, false, false, false},
                      CountCase{"Blanks", "  \r", 0, false, false, false},
                      CountCase{"Esc", "\x1b", 0, false, false, false},
                      CountCase{"EscAfterDigits", "12\x1b", 0, false, false, false},
                      CountCase{"Letters", "ab\r\x1b", 0, false, true, false},
                      CountCase{"SignOnly", "-\r\x1b", 0, false, true, false},
                      CountCase{"Negative", "-3\r\x1b", 0, false, true, false},
                      CountCase{"DigitsThenLetter", "12a\r\r", 0, false, true, false},
                      CountCase{"RefusedThenTaken", "ab\r2\rnk", 2, true, true, true},
                      CountCase{"FourthCharacterRingsAndIsRefused", "1000\r\x1b", 0, false, true, false, 1},
                      CountCase{"RefusedForTheWidthThenTaken", "1000\r12\rnk", 12, true, true, true, 1},
                      CountCase{"TakenBackAfterTheBell", "1000\b\rnk", 10, true, false, true, 1},
                      CountCase{"RetypedAfterTheBell", "1000\b5\rnk", 105, true, false, true, 1}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.label; });

// A refused count: the range under the prompt, the entry blank for the next
// one; the range goes once a count is taken.
TEST_F(CreatorTest, ARefusedCountShowsTheRangeUntilACountIsTaken) {
    writeGame(layout(2), regensFor(6));
    platform().queueText("x1\r1\rnk");
    EXPECT_EQ(create(CreationMode::batch, [&] {
                  EXPECT_TEXT_AT(17, 7, "Create how many ->1  ");
                  // The question stands on the row that held the range, so this check also shows
                  // that the range was cleared.
                  EXPECT_TEXT_AT(17, 9, "Use a list file for planet names (y/N)?No ");
              }),
              Outcome::done);
    // Stops the test here if too few screens were recorded, since the next line indexes into them.
    ASSERT_GE(platform().screensAtKeys.size(), 5u);
    // At the key after the refusal: the range, and the entry blank.
    const ScreenCells& refused = platform().screensAtKeys[3];
    // Columns and rows count from 1, while the cells lie row after row from index 0: with 80
    // columns, column 17 of row 7 is cell 6 * 80 + 16 = 496.
    const auto text = [&](int column, int row, std::size_t length) {
        std::string out;
        for (std::size_t i = 0; i < length; ++i) {
            out.push_back(static_cast<char>(refused[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1) + i].character));
        }
        return out;
    };
    EXPECT_EQ(text(17, 7, 21), "Create how many ->   ");
    EXPECT_EQ(text(17, 9, 17), "Planets: 0 to 999");
}

TEST_F(CreatorTest, EscapeAtTheQuestionEndsAtOnce) {
    writeGame(layout(2), regensFor(6));
    const Bytes before = dir.readFile("TWPLAN.DAT");
    platform().queueText("2\r");
    // Escape ends the creation without a key wait, so the k must stay in the queue.
    platform().queueKeys({keys::escape, 'k'});

    EXPECT_EQ(create(CreationMode::batch), Outcome::done);
    EXPECT_EQ(platform().pendingKeys(), 1u) << "no key wait";
    EXPECT_FALSE(noted("Creating planets..."));
    EXPECT_FALSE(noted("Press a key..."));
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), before);
}

TEST_F(CreatorTest, ExtendedKeysAtTheQuestionAreIgnoredWhole) {
    writeGame(layout(2), regensFor(6));
    platform().queueText("1\r");
    platform().queueKey(ExtendedKey::left);
    // If the scan code were read as a character, this key would answer yes and the file name
    // prompt would swallow the keys that follow.
    platform().queueKey(static_cast<ExtendedKey>('Y'));  // an extended key whose scan code is the code of Y
    // An ordinary key that is no answer, x, is ignored too; N answers and k ends the key wait.
    platform().queueKeys({'x', 'N', 'k'});

    EXPECT_EQ(create(CreationMode::batch,
                     [&] { EXPECT_TEXT_AT(17, 9, "Use a list file for planet names (y/N)?No "); }),
              Outcome::done);
    EXPECT_EQ(platform().pendingKeys(), 0u);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 2).name(), "Wanderer");
}

}  // namespace
