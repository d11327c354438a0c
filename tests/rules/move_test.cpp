// The move: the replenishing rules, what it must leave alone, its failures.

#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "rules/random.h"
#include "screens/move_screen.h"
#include "rules/move_rules.h"
#include "screens/ops_fixture.h"
#include "support/faulty_file_access.h"
#include "support/test_names.h"

using namespace orbitrant;

namespace {

// One wanderer in slot 1 before the move, its settings, and what the move
// must make of it (the sector aside, which a sector count of 1 makes 1).
struct MoveCase {
    // Shown by PrintTo when a case fails and used through NamedBy to name the test instance, so
    // keep each label distinct.
    const char* label;
    // Goes into slot 1, or straight into isMoved and moveWanderer in the test that uses no files.
    PlanetRecord before;
    // Written to slot 1 of ZORVELIX.DAT, and expected to be there unchanged after the move.
    RegenRecord regen;
    // Compared as a whole record and also encoded into the expected file bytes, so a field the
    // move should leave alone must hold the same value here as in before.
    PlanetRecord after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MoveCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.label; }

// Gives neighbouring stocks different values, so that a rule applied to the wrong field shows up.
// stocked(10, 5, 500, 2.5) yields ore 10, org 11, equ 12 and colonist groups 5, 15, 25. The sums
// are plain signed arithmetic: ore may be at most INT32_MAX - 2 and colonists at most INT32_MAX -
// 20.
PlanetRecord stocked(std::int32_t ore, std::int32_t colonists, std::int32_t fighters, double credits,
                     std::uint8_t active = 1) {
    PlanetRecord planet = makeWanderer("Stocked", 55, active);
    planet.ore = ore;
    planet.org = ore + 1;
    planet.equ = ore + 2;
    planet.colonistsOre = colonists;
    planet.colonistsOrg = colonists + 10;
    planet.colonistsEqu = colonists + 20;
    planet.fighters = fighters;
    planet.credits = credits;
    // Not 0, so that the move's reset of this field to 0 is visible in the comparison.
    planet.moveCleared = 77;
    // The move leaves this alone; moved() carries it over from the planet it is given.
    planet.kind = 4;
    return planet;
}

// Derives three different commodity amounts from one number: ore 100 gives 100, 200 and 300. The
// products must fit in 32 bits, so a case that needs extreme amounts sets the fields afterwards.
// The colonist amount is the total, which the move shares among three groups.
RegenRecord regen(std::int16_t commodityMode, std::int32_t ore, std::int32_t colonists, std::int16_t fighterMode,
                  std::int16_t fighters, std::int16_t creditMode, std::int32_t credits, std::int16_t revive = 0) {
    RegenRecord regen;
    regen.revive = revive;
    regen.commodityMode = commodityMode;
    regen.oreAmount = ore;
    regen.orgAmount = ore * 2;
    regen.equAmount = ore * 3;
    regen.colonistAmount = colonists;
    regen.creditMode = creditMode;
    regen.creditAmount = credits;
    regen.fighterMode = fighterMode;
    regen.fighterAmount = fighters;
    return regen;
}

// The record as the move leaves it: sector 1, moveCleared 0, and the given
// stocks.
PlanetRecord moved(PlanetRecord planet, std::int32_t ore, std::int32_t org, std::int32_t equ,
                   std::array<std::int32_t, 3> colonists, std::int32_t fighters, double credits) {
    // Matches a game written with a sector count of 1, where 1 is the one sector that can be
    // drawn. A test with more sectors has to overwrite this field.
    planet.sector = 1;
    planet.moveCleared = 0;
    // A destroyed planet comes back with 1, while another nonzero value such as 7 stays as it is.
    // A case in which the wanderer is not revived must therefore not pass through this helper.
    planet.active = planet.active == 0 ? 1 : planet.active;
    planet.ore = ore;
    planet.org = org;
    planet.equ = equ;
    planet.colonistsOre = colonists[0];
    planet.colonistsOrg = colonists[1];
    planet.colonistsEqu = colonists[2];
    planet.fighters = fighters;
    planet.credits = credits;
    return planet;
}

// The table is built on the first call and kept in a static, so the returned reference stays valid
// for the rest of the run. Expected stocks are written as numbers rather than computed by the
// rules under test.
const std::vector<MoveCase>& moveCases() {
    static const std::vector<MoveCase> cases = [] {
        std::vector<MoveCase> list;
        // Starting point for most cases: ore 10, org 11, equ 12, colonists 5, 15 and 25, fighters
        // 500, credits 2.5.
        const PlanetRecord base = stocked(10, 5, 500, 2.5);
        // Mode 2 adds: 10 + 100, 11 + 200, 12 + 300. The 100 colonists are split by whole
        // division, 100 / 3 = 33, and each group gains 33, so 5 becomes 38; the remainder of 1 is
        // dropped.
        list.push_back({"cumulative adds every amount", base, regen(2, 100, 100, 2, -1, 2, 100),
                        moved(base, 110, 211, 312, {38, 48, 58}, 499, 102.5)});
        // A fixed amount of 0 empties commodities, fighters and credits. Colonists follow a rule
        // of their own, shown by the cases with 0 and 2 colonists.
        list.push_back({"fixed sets every amount, zero included", base, regen(1, 0, 100, 1, 0, 1, 0),
                        moved(base, 0, 0, 0, {33, 33, 33}, 0, 0.0)});
        // The share is 2 / 3 = 0, and the groups are set to it. It is the whole amount, not the
        // share, that decides whether colonists are touched: an amount of 0 leaves them at 5, 15
        // and 25.
        list.push_back({"fixed colonists 2 give each group 0", base, regen(1, 7, 2, 2, 0, 2, 0),
                        moved(base, 7, 14, 21, {0, 0, 0}, 500, 2.5)});
        list.push_back({"cumulative colonists 2 add nothing", base, regen(2, 0, 2, 2, 0, 2, 0),
                        moved(base, 10, 11, 12, {5, 15, 25}, 500, 2.5)});
        // Division rounds toward zero, so -7 / 3 is -2 and not -3. A fixed stock cannot go below
        // 0, which turns -2 into 0.
        list.push_back({"colonists -7 share -2, fixed, which empties the groups", base, regen(1, 1, -7, 2, 0, 2, 0),
                        moved(base, 1, 2, 3, {0, 0, 0}, 500, 2.5)});
        // The same share of -2 is now added: 5, 15 and 25 become 3, 13 and 23. Rounding down to -3
        // would give 2, 12 and 22.
        list.push_back({"colonists -7 share -2, cumulative", base, regen(2, 0, -7, 2, 0, 2, 0),
                        moved(base, 10, 11, 12, {3, 13, 23}, 500, 2.5)});
        list.push_back({"fixed colonists 0 leave the groups", base, regen(1, 9, 0, 2, 0, 2, 0),
                        moved(base, 9, 18, 27, {5, 15, 25}, 500, 2.5)});
        list.push_back({"cumulative colonists 0 leave the groups", base, regen(2, 9, 0, 2, 0, 2, 0),
                        moved(base, 19, 29, 39, {5, 15, 25}, 500, 2.5)});
        // 500 - 300 = 200. Read as an unsigned 16-bit number, -300 would be 65236 and the fighters
        // would grow instead.
        list.push_back({"fighter amount is sign-extended, cumulative", base, regen(2, 0, 0, 2, -300, 2, 0),
                        moved(base, 10, 11, 12, {5, 15, 25}, 200, 2.5)});
        // 500 - 32768 lies far below 0, so the stock stops at 0.
        list.push_back({"fighter amount -32768 added drains to 0", base, regen(2, 0, 0, 2, -32768, 2, 0),
                        moved(base, 10, 11, 12, {5, 15, 25}, 0, 2.5)});
        list.push_back({"fighter amount 32767 fixed", base, regen(2, 0, 0, 7, 32767, 2, 0),
                        moved(base, 10, 11, 12, {5, 15, 25}, 32767, 2.5)});
        // Only mode 2 adds; 0 and 7 behave like 1 here. Ore 4 gives 4, 8 and 12, and 30 colonists
        // give 10 to each group.
        list.push_back({"modes 0 and 7 are fixed", base, regen(0, 4, 30, 0, 6, 7, 5),
                        moved(base, 4, 8, 12, {10, 10, 10}, 6, 5.0)});
        // Credits are a double, which holds INT32_MAX exactly.
        list.push_back({"fixed credits of the full range", base, regen(2, 0, 0, 2, 0, 1, INT32_MAX),
                        moved(base, 10, 11, 12, {5, 15, 25}, 500, static_cast<double>(INT32_MAX))});

        // Negative amounts take a stock down to 0 and no further.
        list.push_back({"cumulative negative amounts subtract", base, regen(2, -4, -9, 2, -1, 2, -1),
                        moved(base, 6, 3, 0, {2, 12, 22}, 499, 1.5)});
        // Each amount is larger than the stock it drains: the colonist share is -300 / 3 = -100
        // against at most 25, and 600 fighters are taken from 500.
        list.push_back({"cumulative negative amounts drain to 0 and stop", base,
                        regen(2, -100, -300, 2, -600, 2, -100), moved(base, 0, 0, 0, {0, 0, 0}, 0, 0.0)});
        list.push_back({"fixed negative amounts set 0", base, regen(1, -5, -30, 1, -7, 1, -9),
                        moved(base, 0, 0, 0, {0, 0, 0}, 0, 0.0)});
        // The three commodity amounts are set after the helper has run, because its doubling and
        // tripling of INT32_MIN would overflow. Adding these amounts to a stock below 0 would not
        // fit in 32 bits, so the rule needs wider arithmetic or a check before the sum.
        RegenRecord lowest = regen(2, 0, INT32_MIN, 2, INT16_MIN, 2, INT32_MIN);
        lowest.oreAmount = lowest.orgAmount = lowest.equAmount = INT32_MIN;
        list.push_back({"the lowest amounts added drain to 0", base, lowest, moved(base, 0, 0, 0, {0, 0, 0}, 0, 0.0)});

        // Ore, org and equ start 5, 4 and 3 below the 32-bit limit. Colonists are passed as 0 and
        // set on the next line, since the helper's additions of 10 and 20 would overflow near the
        // limit.
        PlanetRecord high = stocked(INT32_MAX - 5, 0, INT32_MAX, 1e18);
        high.colonistsOre = high.colonistsOrg = high.colonistsEqu = INT32_MAX - 1;
        // Whole-number stocks stop at INT32_MAX instead of wrapping to negative. Credits have no
        // such stop: the expected value is the plain double sum, rounded the same way on both
        // sides.
        list.push_back({"cumulative stocks stop at the upper limit", high,
                        regen(2, 100, 300, 2, 1, 2, INT32_MAX),
                        moved(high, INT32_MAX, INT32_MAX, INT32_MAX, {INT32_MAX, INT32_MAX, INT32_MAX}, INT32_MAX,
                              1e18 + INT32_MAX)});
        // Stocks below 0 on file: a negative amount leaves them at 0, a
        // positive one is added as it is.
        const PlanetRecord low = stocked(INT32_MIN + 5, INT32_MIN + 1, INT32_MIN, -7.5);
        // The floor of 0 applies to the result, not to the change. Ore at INT32_MIN + 5 with -100
        // added ends at 0, so here a negative amount raises the stock.
        list.push_back({"cumulative negative amounts lift stocks below 0 to 0", low,
                        regen(2, -100, -300, 2, -1, 2, -1), moved(low, 0, 0, 0, {0, 0, 0}, 0, 0.0)});
        // A positive amount does not bring in the floor: org goes from INT32_MIN + 6 to INT32_MIN
        // + 206, and credits from -7.5 to -6.5, both still below 0.
        list.push_back({"cumulative positive amounts add to stocks below 0", low, regen(2, 100, 300, 2, 1, 2, 1),
                        moved(low, INT32_MIN + 105, INT32_MIN + 206, INT32_MIN + 307,
                              {INT32_MIN + 101, INT32_MIN + 111, INT32_MIN + 121}, INT32_MIN + 1, -6.5)});

        // Active 0 marks the wanderer as destroyed; its stocks are still in the record.
        const PlanetRecord destroyed = stocked(10, 5, 500, 2.5, 0);
        // Revival does not clear the old stocks. The amounts are added to what the destroyed
        // planet still holds, which gives the same numbers as for a living one.
        list.push_back({"revive on recreates and replenishes", destroyed, regen(2, 100, 100, 2, -1, 2, 100, 1),
                        moved(destroyed, 110, 211, 312, {38, 48, 58}, 499, 102.5)});
        // The revive word is signed and -1 counts as on, so the test has to be for nonzero, not
        // for 1 or for greater than 0.
        list.push_back({"any nonzero revive word is on", destroyed, regen(1, 3, 0, 1, 4, 1, 5, -1),
                        moved(destroyed, 3, 6, 9, {5, 15, 25}, 4, 5.0)});
        // The expected record is the input itself, so sector and moveCleared must stay as they
        // were too.
        list.push_back({"revive off leaves a destroyed wanderer", destroyed, regen(1, 3, 9, 1, 4, 1, 5, 0),
                        destroyed});

        // Records are compared as bytes: credits of -0.0 that the move sets to
        // 0.0 are written, though the two compare equal as numbers.
        const PlanetRecord settled = moved(base, 4, 8, 12, {5, 15, 25}, 6, -0.0);
        // The record already holds sector 1, moveCleared 0 and the final stocks, so the sign bit
        // of the credits is all that changes. A shortcut that skips the write when the numbers
        // compare equal would leave -0.0 on file.
        list.push_back({"fixed credits 0 over -0.0 on file are written", settled, regen(1, 4, 0, 1, 6, 1, 0),
                        moved(settled, 4, 8, 12, {5, 15, 25}, 6, 0.0)});

        // Active 7 is neither 0 nor 1: the planet counts as living, and the move must not
        // normalise the value to 1.
        const PlanetRecord odd = stocked(10, 5, 500, 2.5, 7);
        list.push_back({"any nonzero active is kept", odd, regen(2, 0, 0, 2, 0, 2, 0),
                        moved(odd, 10, 11, 12, {5, 15, 25}, 500, 2.5)});
        return list;
    }();
    return cases;
}

class MoveRuleTest : public OpsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveRuleTest, ReplenishesByTheRegenRecord) {
    const MoveCase& c = GetParam();
    // writeGame runs again for each form, so the second pass starts from c.before. Without that,
    // the cumulative cases would add their amounts twice.
    for (const MoveForm form : {MoveForm::unattended, MoveForm::interactive}) {
        SCOPED_TRACE(form == MoveForm::unattended ? "unattended" : "interactive");
        // The game's own planet fills slot 0 and the wanderer sits in slot 1, each with the
        // settings record of the same slot. The last argument makes 1 the only sector.
        writeGame({makeGamePlanet("Home", 1), c.before}, {RegenRecord{}, c.regen}, 1);
        const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
        // The interactive form waits for one key at the end. The unattended form leaves the key in
        // the queue, which does no harm here.
        platform().queueKeys({'x'});

        EXPECT_EQ(moveWanderers(console(), dir.files(), random, form).result.outcome, Outcome::done);

        const Bytes planetsAfter = dir.readFile("TWPLAN.DAT");
        EXPECT_EQ(planetAt(planetsAfter, 1), c.after);
        // The expected file is the old one with just the record of slot 1 encoded over it.
        // Comparing all bytes also catches a change in slot 0 or in the bytes behind the record in
        // slot 1, which the field comparison above cannot see.
        Bytes expected = planetsBefore;
        c.after.encode(expected.data() + kPlanetFileRecordSize);
        EXPECT_EQ(planetsAfter, expected) << "only bytes 0-139 of slot 1 may change";
        EXPECT_EQ(regenAt(dir.readFile("ZORVELIX.DAT"), 1), c.regen);
        EXPECT_TRUE(platform().problems.empty());
    }
}

// The same rules on the records themselves, without a screen or a file.
TEST_P(MoveRuleTest, ApplyToTheRecordsThemselves) {
    const MoveCase& c = GetParam();
    // isMoved comes first because moveWanderer is meant for records that take part; a destroyed
    // wanderer without revive is left out and must equal c.after unchanged.
    const PlanetRecord after = isMoved(c.before, c.regen) ? moveWanderer(c.before, c.regen, 1) : c.before;
    EXPECT_EQ(after, c.after);
    // Recreated means that active went from 0 to nonzero. A living wanderer that moves is not
    // counted, nor is a destroyed one that stays destroyed.
    EXPECT_EQ(isRecreated(c.before, c.regen), c.before.active == 0 && c.after.active != 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, MoveRuleTest, ::testing::ValuesIn(moveCases()), NamedBy<&MoveCase::label>());

using MoveTest = OpsTest;

TEST_F(MoveTest, LeavesEverythingElseByteForByte) {
    // Its settings record has revive on and adds 1 to the stocks, so a move that wrongly included
    // slot 0 would change visible bytes.
    PlanetRecord slot0 = makeWanderer("Slot zero", 9);  // carries the marker, never moved
    PlanetRecord notRevived = makeWanderer("Gone", 44, 0);
    PlanetRecord other = makeGamePlanet("Their own", 12);
    PlanetRecord mover = makeWanderer("Mover", 3);
    PlanetRecord extraBytes = makeWanderer("Tail marker", 4);
    extraBytes.creatorText[19] = 'Z';  // byte 62 not zero: still a wanderer for the move
    // A sector count of 50, and 100 bytes behind the last whole record. Those bytes are not a
    // slot, and the move has to carry them through.
    writeGame({slot0, notRevived, other, mover, extraBytes},
              {regen(2, 1, 1, 2, 1, 2, 1, 1), RegenRecord{}, RegenRecord{}, RegenRecord{}, RegenRecord{}}, 50,
              100);
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");
    const Bytes regensBefore = dir.readFile("ZORVELIX.DAT");

    ASSERT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::unattended).result.outcome, Outcome::done);

    const Bytes planetsAfter = dir.readFile("TWPLAN.DAT");
    // Stops the test on a different size, because the comparisons below step through both buffers
    // with the same offsets.
    ASSERT_EQ(planetsAfter.size(), planetsBefore.size());
    EXPECT_EQ(regensBefore, dir.readFile("ZORVELIX.DAT"));
    for (std::size_t slot = 0; slot < 5; ++slot) {
        const bool movable = slot == 3 || slot == 4;
        const std::size_t at = slot * kPlanetFileRecordSize;
        if (!movable) {
            EXPECT_TRUE(std::equal(planetsBefore.begin() + at, planetsBefore.begin() + at + kPlanetFileRecordSize,
                                   planetsAfter.begin() + at))
                << "slot " << slot;
            continue;
        }
        // Name, creator, kind and the bytes the move does not own stay.
        PlanetRecord expected = planetAt(planetsBefore, slot);
        // The sector is random here, so its range of 1 to 50 is checked first and the drawn value
        // is then copied into the expected record. The remaining fields can then be compared
        // exactly.
        const PlanetRecord actual = planetAt(planetsAfter, slot);
        EXPECT_GE(actual.sector, 1);
        EXPECT_LE(actual.sector, 50);
        expected = moved(expected, 100, 100, 100, {20, 20, 20}, 0, 0.0);
        expected.sector = actual.sector;
        EXPECT_EQ(actual, expected) << "slot " << slot;
        // The record proper ends at kPlanetRecordSize, but a slot on file is longer. These last
        // bytes are not part of PlanetRecord, so the comparison above says nothing about them.
        EXPECT_TRUE(std::equal(planetsBefore.begin() + at + kPlanetRecordSize,
                               planetsBefore.begin() + at + kPlanetFileRecordSize,
                               planetsAfter.begin() + at + kPlanetRecordSize))
            << "tail of slot " << slot;
    }
    EXPECT_TRUE(std::equal(planetsBefore.end() - 100, planetsBefore.end(), planetsAfter.end() - 100))
        << "trailing partial record";
}

TEST_F(MoveTest, DrawsSectorsInSlotOrderAndReportsThem) {
    // Wanderers stand in slots 3, 9 and 11 with inactive game planets between them. Slot 11 is the
    // last one, which catches a loop that ends a slot early.
    std::vector<PlanetRecord> planets(12, makeGamePlanet("Free", 1, 0));
    planets[0] = makeGamePlanet("Origin", 1);
    planets[3] = makeWanderer("Third", 1);
    planets[9] = makeWanderer("Ninth", 1);
    planets[11] = makeWanderer("Last slot", 1);
    writeGame(planets, std::vector<RegenRecord>(12), 5000);

    // The expected sectors come from the same seed: three draws of below(5000) + 1, each from 1 to
    // 5000. The generator is then seeded again, so the move has to draw once per moved wanderer
    // and nothing else. A draw spent on an empty slot, or made in another order, would shift the
    // results.
    random = Random(4242);
    std::vector<std::int16_t> sectors;
    for (int i = 0; i < 3; ++i) {
        sectors.push_back(static_cast<std::int16_t>(random.below(5000) + 1));
    }
    random = Random(4242);
    ASSERT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::unattended).result.outcome, Outcome::done);

    const Bytes after = dir.readFile("TWPLAN.DAT");
    EXPECT_EQ(planetAt(after, 3).sector, sectors[0]);
    EXPECT_EQ(planetAt(after, 9).sector, sectors[1]);
    EXPECT_EQ(planetAt(after, 11).sector, sectors[2]);

    // One report line: the name padded to 41 characters, three spaces, the sector right-aligned in
    // four, then CR LF. Sector 37 thus ends at column 48 with two extra spaces before it.
    const auto row = [](const std::string& name, std::int16_t sector) {
        std::string text = name;
        text.resize(41, ' ');
        char number[16];
        std::snprintf(number, sizeof number, "   %4d", sector);
        return text + number + "\r\n";
    };
    const std::string report = dir.readText("KESTRUM.RPT");
    // The three rows are searched for as one string, so they must follow each other directly and
    // in slot order. The text around them is left open.
    EXPECT_NE(report.find(row("Third", sectors[0]) + row("Ninth", sectors[1]) + row("Last slot", sectors[2])),
              std::string::npos)
        << report;
}

// A move looks each name up once, each with one listing of the directory:
// before its lock TWPLAN.DAT and TWCFIG.DAT, under it ZORVELIX.DAT and the
// journals that killed runs left, before it writes a record. It writes no
// settings, which it does not change.
TEST_F(MoveTest, LooksUpEachNameOnceAndWritesNoRegenRecord) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 1), makeWanderer("V", 2)}, std::vector<RegenRecord>(3),
              10);
    // Passes calls on to the directory's own file access and keeps a log of them in order, which
    // is read below.
    FaultyFileAccess files(dir.access());
    ASSERT_EQ(moveWanderers(console(), dir.files().through(files), random, MoveForm::unattended).result.outcome,
              Outcome::done);
    int beforeTheLock = 0;
    int underTheLock = 0;
    bool locked = false;
    // Counts directory listings up to the first record write, split at the first lock. Listings
    // made after that write are not counted, so the order of lock, lookup and write is part of
    // what is checked.
    for (const FaultyFileAccess::LoggedCall& call : files.callLog()) {
        if (call.operation == FileOperation::writeRecords) break;
        if (call.operation == FileOperation::lock) locked = true;
        if (call.operation == FileOperation::listDirectory) ++(locked ? underTheLock : beforeTheLock);
    }
    EXPECT_EQ(beforeTheLock, 2) << "TWPLAN.DAT and TWCFIG.DAT";
    EXPECT_EQ(underTheLock, 2) << "ZORVELIX.DAT and the journals left";
    EXPECT_EQ(files.calls(FileOperation::writeRecords, "ZORVELIX"), 0);
    EXPECT_EQ(files.bytesWritten("ZORVELIX"), 0u);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 2).moveCleared, 0) << "the wanderers were moved";
}

TEST_F(MoveTest, ShowsItsBoxAndWaitsOnlyInteractively) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 1)}, std::vector<RegenRecord>(2), 10);
    const std::string before = console().rowText(6);

    // Two keys are queued so that the count left over tells one read from none or two.
    platform().queueKeys({'k', 'l'});
    EXPECT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::interactive).result.outcome, Outcome::done);
    EXPECT_TRUE(noted("Moving wanderers..."));
    EXPECT_TRUE(noted("Creating file: KESTRUM.RPT"));
    EXPECT_EQ(notedCount("Done."), 1) << "each message once";
    EXPECT_TRUE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u) << "exactly one key is read";
    EXPECT_EQ(console().rowText(6), before) << "the screen comes back";

    // Forget the notes of the first run; otherwise "Done." and the key prompt would still be found
    // from there.
    platform().notes.clear();
    EXPECT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::unattended).result.outcome, Outcome::done);
    EXPECT_EQ(notedCount("Done."), 1);
    EXPECT_FALSE(noted("Press a key..."));
    EXPECT_EQ(platform().pendingKeys(), 1u) << "no key is read";
    EXPECT_TRUE(platform().problems.empty());
}

// Nothing to move is not a failure: the outcome is still done, and a report is written.
TEST_F(MoveTest, WithNoWandererStillWritesTheReport) {
    writeGame({makeGamePlanet("Origin", 1), makeGamePlanet("Other", 2)}, std::vector<RegenRecord>(2), 10);
    EXPECT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::unattended).result.outcome, Outcome::done);
    EXPECT_TRUE(dir.exists("KESTRUM.RPT"));
    EXPECT_EQ(notedCount("Done."), 1);
}

// A sector count the move cannot use stops it before any file is touched.
struct ConfigCase {
    // Becomes the test name as it stands, so it may hold only letters, digits and underscores and
    // must be unique.
    const char* label;
    Bytes config;  // empty: no TWCFIG.DAT
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.label; }

class MoveConfigTest : public OpsTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(MoveConfigTest, StopsWithoutTouchingAnything) {
    const ConfigCase& c = GetParam();
    // Written by hand instead of through writeGame, because the test goes on to check that the
    // move did not create ZORVELIX.DAT.
    dir.writeFile("TWPLAN.DAT", planetFileBytes({makeGamePlanet("Origin", 1), makeWanderer("W", 3)}));
    if (!c.config.empty()) {
        dir.writeFile("TWCFIG.DAT", c.config);
    }
    const Bytes planetsBefore = dir.readFile("TWPLAN.DAT");

    EXPECT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::unattended).result.outcome, Outcome::failed);
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
    EXPECT_FALSE(dir.exists("ZORVELIX.DAT"));
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    ASSERT_EQ(platform().problems.size(), 1u);
    // rfind with position 0 looks only at the start of the string, so this checks for the prefix.
    EXPECT_EQ(platform().problems[0].rfind("orbitrant: ", 0), 0u) << platform().problems[0];
    EXPECT_NE(platform().problems[0].find("TWCFIG.DAT"), std::string::npos);
    EXPECT_FALSE(noted("Done."));

    // Interactively: a message, a key wait, no problem line.
    platform().problems.clear();
    platform().queueKeys({'k', 'l'});
    EXPECT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::interactive).result.outcome, Outcome::failed);
    EXPECT_EQ(platform().pendingKeys(), 1u);
    EXPECT_TRUE(platform().problems.empty());
    EXPECT_EQ(dir.readFile("TWPLAN.DAT"), planetsBefore);
}

// The short file is 125 bytes of 9. Any whole number read from inside it would be positive, so it
// has to be refused for its length and not for its sector count.
INSTANTIATE_TEST_SUITE_P(Config, MoveConfigTest,
                         ::testing::Values(ConfigCase{"missing", {}}, ConfigCase{"short", Bytes(125, 9)},
                                           ConfigCase{"zero", configFileBytes(0)},
                                           ConfigCase{"negative", configFileBytes(-20)}),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return info.param.label; });

// The configuration is good, so the failure comes from TWPLAN.DAT, which does not exist here, and
// the problem line must name that file.
TEST_F(MoveTest, StoreThatCannotOpenFails) {
    dir.writeFile("TWCFIG.DAT", configFileBytes(100));
    EXPECT_EQ(moveWanderers(console(), dir.files(), random, MoveForm::unattended).result.outcome, Outcome::failed);
    ASSERT_EQ(platform().problems.size(), 1u);
    EXPECT_NE(platform().problems[0].find("TWPLAN.DAT"), std::string::npos) << platform().problems[0];
    EXPECT_FALSE(dir.exists("KESTRUM.RPT"));
    EXPECT_FALSE(noted("Done."));
}

TEST_F(MoveTest, FailedWriteOfThePlanetFileFails) {
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 1)}, std::vector<RegenRecord>(2), 10);
    FaultyFileAccess files(dir.access());
    // Makes a record write to the planet file fail; other files and operations work as usual.
    files.failCall(FileOperation::writeRecords, 0, "TWPLAN");

    EXPECT_EQ(moveWanderers(console(), dir.files().through(files), random, MoveForm::unattended).result.outcome, Outcome::failed);
    ASSERT_FALSE(platform().problems.empty());
    EXPECT_EQ(platform().problems[0].rfind("orbitrant: ", 0), 0u);
    EXPECT_TRUE(noted("Could not save the planet data."));
    EXPECT_EQ(notedCount("Done."), 0);
    // The report comes after the planet file has been saved, so a failed save must leave none
    // behind.
    EXPECT_FALSE(dir.exists("KESTRUM.RPT")) << "no report of a move that failed";
}

TEST_F(MoveTest, UnwritableReportFailsAfterTheMove) {
    // Fixed ore of 5 leaves a trace on file by which the test can tell that the move took place.
    writeGame({makeGamePlanet("Origin", 1), makeWanderer("W", 1)}, {RegenRecord{}, regen(1, 5, 0, 1, 0, 1, 0)},
              10);
    // A directory with the report's name makes opening the report for writing fail, while the rest
    // of the game directory stays writable.
    std::filesystem::create_directory(dir.path() + "/KESTRUM.RPT");

    const MoveSummary summary = moveWanderers(console(), dir.files(), random, MoveForm::unattended);
    EXPECT_EQ(summary.result.outcome, Outcome::failed);
    EXPECT_EQ(planetAt(dir.readFile("TWPLAN.DAT"), 1).ore, 5) << "the wanderers are moved all the same";
    ASSERT_EQ(platform().problems.size(), 1u);
    EXPECT_EQ(platform().problems[0], "orbitrant: KESTRUM.RPT: Is a directory; the wanderers were moved");
    EXPECT_TRUE(noted("Cannot write KESTRUM.RPT: Is a directory."));
    EXPECT_FALSE(noted("Done."));
    // The summary still says what the move did, and that the report is missing.
    EXPECT_TRUE(summary.passDone);
    EXPECT_EQ(summaryLine(summary), "Moved 1 wanderer, 0 of them recreated; KESTRUM.RPT not written.");
}

}  // namespace
