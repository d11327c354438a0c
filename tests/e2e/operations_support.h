#pragma once
// The game that the operations' end-to-end tests start from, and what the
// files should hold after an operation has run on it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"

namespace orbitrant {

namespace operations_e2e {

// Sectors in the test game. Every planet starts outside 1..5, so a moved
// wanderer always shows a changed sector.
inline constexpr std::int16_t kSectors = 5;
inline constexpr std::size_t kSlots = 40;

// Slots of the test game.
inline constexpr std::size_t kVagabond = 4;  // existing wanderer, with stocks
inline constexpr std::size_t kNomad = 5;     // existing wanderer
inline constexpr std::size_t kGhost = 6;     // destroyed wanderer
inline constexpr std::size_t kDrifter = 9;   // existing wanderer

// Slot 0 and slot 2 empty (active 0), game planets in 1, 3 and 7, existing
// wanderers in 4, 5 and 9, a destroyed one in 6; the free slots are thus
// 2, 6, 8, 10, ...
inline std::vector<PlanetRecord> standardPlanets() {
    std::vector<PlanetRecord> planets(kSlots);
    planets[1] = makeGamePlanet("Terra", 21);
    planets[3] = makeGamePlanet("Alcyone", 23);
    planets[7] = makeGamePlanet("Rylos", 27);

    PlanetRecord vagabond = makeWanderer("Vagabond", 10);
    vagabond.ore = 1000;
    vagabond.org = 2000;
    vagabond.equ = 3000;
    vagabond.colonistsOre = 10;
    vagabond.colonistsOrg = 20;
    vagabond.colonistsEqu = 30;
    vagabond.fighters = 400;
    vagabond.credits = 2.5;
    vagabond.moveCleared = 5;
    vagabond.kind = 4;
    planets[kVagabond] = vagabond;

    PlanetRecord nomad = makeWanderer("Nomad", 11);
    nomad.ore = 50;
    nomad.fighters = 7;
    nomad.moveCleared = 1;
    planets[kNomad] = nomad;

    PlanetRecord ghost = makeWanderer("Ghost", 12, 0);
    ghost.ore = 9;
    planets[kGhost] = ghost;

    planets[kDrifter] = makeWanderer("Drifter", 13);
    return planets;
}

inline bool existing(const PlanetRecord& record) { return carriesMarker(record) && record.active != 0; }

inline std::string describe(const PlanetRecord& r) {
    std::ostringstream out;
    out << "{name \"" << r.name() << "\", sector " << r.sector << ", active " << int(r.active) << ", ore " << r.ore
        << ", org " << r.org << ", equ " << r.equ << ", colonists " << r.colonistsOre << "/" << r.colonistsOrg << "/"
        << r.colonistsEqu << ", fighters " << r.fighters << ", credits " << r.credits << ", moveCleared "
        << r.moveCleared << ", kind " << int(r.kind) << "}";
    return out.str();
}

inline std::string describe(const RegenRecord& r) {
    std::ostringstream out;
    out << "{revive " << r.revive << ", commodityMode " << r.commodityMode << ", ore " << r.oreAmount << ", org "
        << r.orgAmount << ", equ " << r.equAmount << ", colonists " << r.colonistAmount << ", creditMode "
        << r.creditMode << ", credits " << r.creditAmount << ", fighterMode " << r.fighterMode << ", fighters "
        << r.fighterAmount << "}";
    return out.str();
}

// KESTRUM.RPT as the program must write it: text lines ending in CR LF.
inline std::string expectedReport(const std::vector<std::pair<std::string, int>>& rows) {
    const std::string rule = "------------------------------------------ ------\r\n";
    std::string text = "\r\nOrbitrant Location Report\r\n\r\n";
    text += "Planet Name                                Sector\r\n";
    text += rule;
    for (const auto& [name, sector] : rows) {
        std::string line = name;
        line.resize(41, ' ');
        std::string number = std::to_string(sector);
        if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
        text += line + "   " + number + "\r\n";
    }
    text += rule;
    return text;
}

// The report rows of the existing wanderers of a planet file, slot order.
inline std::vector<std::pair<std::string, int>> reportRows(const Bytes& planetFile) {
    std::vector<std::pair<std::string, int>> rows;
    for (std::size_t slot = 1; slot < planetFile.size() / kPlanetFileRecordSize; ++slot) {
        const PlanetRecord record = planetAt(planetFile, slot);
        if (existing(record)) rows.emplace_back(record.name(), record.sector);
    }
    return rows;
}

// A move of `before` under the built-in default settings (cumulative: 100
// ore, org and equ, 60 colonists shared in thirds, no fighters, no credits;
// no revival): every existing wanderer gets a sector in 1..sectorCount and the
// amounts added, and not one other byte of the planet file changes.
inline void expectMovedByBuiltInDefaults(const std::vector<PlanetRecord>& before, const Bytes& after,
                                         std::int16_t sectorCount) {
    ASSERT_EQ(after.size(), before.size() * kPlanetFileRecordSize) << "the planet file changed its length";
    std::vector<PlanetRecord> expected = before;
    for (std::size_t slot = 1; slot < before.size(); ++slot) {
        PlanetRecord& planet = expected[slot];
        if (!existing(planet)) continue;
        const std::int16_t sector = planetAt(after, slot).sector;
        EXPECT_GE(sector, 1) << "slot " << slot;
        EXPECT_LE(sector, sectorCount) << "slot " << slot;
        planet.sector = sector;
        planet.ore += 100;
        planet.org += 100;
        planet.equ += 100;
        planet.colonistsOre += 20;
        planet.colonistsOrg += 20;
        planet.colonistsEqu += 20;
        planet.moveCleared = 0;
    }
    for (std::size_t slot = 0; slot < before.size(); ++slot) {
        const PlanetRecord actual = planetAt(after, slot);
        EXPECT_TRUE(actual == expected[slot])
            << "slot " << slot << "\n  expected " << describe(expected[slot]) << "\n  actual   " << describe(actual);
    }
    EXPECT_TRUE(after == planetFileBytes(expected)) << "bytes outside the moved fields changed";
}

// Polls until `done` answers true; false after the timeout.
template <typename Condition>
bool waitUntil(Condition done, int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 25) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// The menu screen text with its count row showing `count`.
inline std::string withCount(const std::string& menu, int count) {
    std::istringstream in(menu);
    std::string row;
    std::string result;
    for (int number = 1; std::getline(in, row); ++number) {
        if (number == 15) row = "Wanderers on file:" + std::to_string(count);
        result += row + "\n";
    }
    return result;
}

}  // namespace operations_e2e

}  // namespace orbitrant
