/*
 * Helpers for end-to-end tests that read captured terminal screens and prepare game data on disk.
 * The screen side treats a row as UTF-8 with one column per character, so the frame check cuts
 * rows into cells through the column helper and looks for gaps between box-drawing pieces. Time
 * stamps are recognised by shape and stripped by fixed length. The functions share no state.
 */
#include "e2e/e2e_support.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace orbitrant {

// Columns are 1-based and inclusive: for "ab", columns 2 to 4 give "b" and two blanks.
std::string columnsOf(const std::string& row, int from, int to) {
    std::string result;
    int column = 0;
    for (std::size_t i = 0; i < row.size();) {
        const unsigned char lead = static_cast<unsigned char>(row[i]);
        // The lead byte gives the UTF-8 length, so a box-drawing glyph of three bytes still counts
        // as one column.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ++column;
        if (column >= from && column <= to) result += row.substr(i, length);
        i += length;
    }
    // capture-pane drops trailing blanks; give the columns back whole.
    for (int c = std::max(column + 1, from); c <= to; ++c) result += ' ';
    // Starting at from when the row ends earlier keeps the result exactly to - from + 1 columns
    // wide.
    return result;
}

bool hasTimeStamp(const std::string& line) {
    // "YYYY-MM-DD HH:MM:SS ": digits where the pattern has 9.
    static constexpr std::string_view pattern = "9999-99-99 99:99:99 ";
    if (line.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        // Only the shape is checked, so a month of 99 passes.
        if (pattern[i] == '9' ? !digit : line[i] != pattern[i]) return false;
    }
    return true;
}

// The 20 cut here is the pattern's length, trailing blank included; change both together.
std::string withoutTimeStamp(const std::string& line) { return hasTimeStamp(line) ? line.substr(20) : line; }

std::string brokenFrame(const std::vector<std::string>& rows) {
    // Each row as its characters, one a column, blanks to 80 columns.
    std::vector<std::vector<std::string>> cells;
    for (const std::string& row : rows) {
        std::vector<std::string>& columns = cells.emplace_back();
        for (int column = 1; column <= 80; ++column) columns.push_back(columnsOf(row, column, column));
    }
    const auto at = [&](std::size_t column, std::size_t row) -> const std::string& { return cells[row][column]; };
    const auto isAny = [](const std::string& cell, std::initializer_list<std::string_view> glyphs) {
        return std::find(glyphs.begin(), glyphs.end(), cell) != glyphs.end();
    };
    // Writing row + 1 < size, not row < size - 1, avoids unsigned wraparound when there are no
    // rows.
    for (std::size_t row = 1; row + 1 < cells.size(); ++row) {
        for (std::size_t column = 0; column < 80; ++column) {
            if (isAny(at(column, row - 1), {"\u2554", "\u2557", "\u2551"}) &&
                isAny(at(column, row + 1), {"\u255A", "\u255D", "\u2551"}) && at(column, row) != "\u2551") {
                return "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1) + ": " + rows[row];
            }
        }
    }
    for (std::size_t row = 0; row < cells.size(); ++row) {
        for (std::size_t column = 1; column + 1 < 80; ++column) {
            if (isAny(at(column - 1, row), {"\u2554", "\u255A", "\u2550"}) &&
                isAny(at(column + 1, row), {"\u2557", "\u255D", "\u2550"}) && at(column, row) != "\u2550") {
                return "column " + std::to_string(column + 1) + ", row " + std::to_string(row + 1) + ": " + rows[row];
            }
        }
    }
    return "";
}

// records must be at least 4 + wanderers, since slots 1 to 3 are fixed and wanderers follow from
// 4.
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
