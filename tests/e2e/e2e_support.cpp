#include "e2e/e2e_support.h"

#include <algorithm>
#include <regex>
#include <vector>

namespace orbitrant {

std::string columnsOf(const std::string& row, int from, int to) {
    std::string result;
    int column = 0;
    for (std::size_t i = 0; i < row.size();) {
        const unsigned char lead = static_cast<unsigned char>(row[i]);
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
    static const std::regex stamp("^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
    return std::regex_search(line, stamp);
}

std::string withoutTimeStamp(const std::string& line) { return hasTimeStamp(line) ? line.substr(20) : line; }

void writeSmallGame(const GameDirectory& dir, int wanderers, int records) {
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
