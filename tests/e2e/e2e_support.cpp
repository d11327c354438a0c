/*
 * Screen rows are cut by character and log lines matched by shape so that tests can compare plain
 * text, and a small game is written to disk for the program to run on.
 */
#include "e2e/e2e_support.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace orbitrant {

std::string columnsOf(const std::string& row, int from, int to) {
    std::string result;
    int column = 0;
    for (std::size_t i = 0; i < row.size();) {
        const unsigned char lead = static_cast<unsigned char>(row[i]);
        // The lead byte gives the length of a UTF-8 character: 0xE2 gives 3, so those three bytes
        // count as one column.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ++column;
        if (column >= from && column <= to) result += row.substr(i, length);
        i += length;
    }
    // capture-pane drops trailing blanks; give the columns back whole.
    for (int c = std::max(column + 1, from); c <= to; ++c) result += ' ';
    return result;
}

bool hasTimeStamp(const std::string& line) {
    // "YYYY-MM-DD HH:MM:SS ": digits where the pattern has 9.
    static constexpr std::string_view pattern = "9999-99-99 99:99:99 ";
    if (line.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        // Only the shape counts: month 99 would pass.
        if (pattern[i] == '9' ? !digit : line[i] != pattern[i]) return false;
    }
    return true;
}

// 20 is the length of the pattern, its trailing blank included.
std::string withoutTimeStamp(const std::string& line) { return hasTimeStamp(line) ? line.substr(20) : line; }

void writeSmallGame(const GameDirectory& dir, int wanderers, int records) {
    // Slots are filled unchecked, so records must be at least 4 + wanderers; slot 0 and those left
    // over stay default.
    std::vector<PlanetRecord> planets(static_cast<std::size_t>(records));
    planets[1] = makeGamePlanet("Terra", 1);
    planets[2] = makeGamePlanet("Rylos", 2);
    planets[3] = makeGamePlanet("Alcyone", 3);
    for (int i = 0; i < wanderers; ++i) {
        planets[static_cast<std::size_t>(4 + i)] = makeWanderer("Wanderer " + std::to_string(i + 1), 10 + i);
    }
    dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
    dir.writeFile("TWCFIG.DAT", configFileBytes(1000));
}

}  // namespace orbitrant
