#pragma once
// Shared pieces of the end-to-end tests: the program under test, a game
// directory to run it in, and a shell in tmux that starts it.

#include <cstdlib>
#include <string>
#include <vector>

#include "support/game_dir.h"
#include "support/tmux.h"

namespace orbitrant {

// The program under test: ORBITRANT_BINARY from the environment, else the
// one this build made.
inline std::string programPath() {
    const char* path = std::getenv("ORBITRANT_BINARY");
    return path ? path : ORBITRANT_BINARY;
}

// The screen row (1-based) of a capture, or "" when the capture is shorter.
inline std::string rowOf(const TmuxSession& session, int row) {
    const auto rows = session.screen();
    return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
}

// The program's text in columns from..to (1-based) of a row; the capture is
// UTF-8, so this counts characters, not bytes.
std::string columnsOf(const std::string& row, int from, int to);

// The menu's title, with the version that the build gives the program, and
// what a capture shows where it stands (row 1, from column 18).
inline const std::string kMenuTitle = "Orbitrant v" ORBITRANT_TEST_VERSION " -- For Version 2 of TW";
inline std::string menuTitleOf(const TmuxSession& session) {
    return columnsOf(rowOf(session, 1), 18, 17 + static_cast<int>(kMenuTitle.size()));
}

// Whether `line` begins with a time stamp as the lines of an unattended run
// without a terminal do: "YYYY-MM-DD HH:MM:SS ".
bool hasTimeStamp(const std::string& line);
// The line without its time stamp (the line itself when it has none).
std::string withoutTimeStamp(const std::string& line);

// Where a frame on a captured screen is broken: a cell between two parts of
// a side of a frame that is not that side's line, as a text that runs over
// the frame leaves it. Empty when every frame is whole.
std::string brokenFrame(const std::vector<std::string>& rows);

// A game directory with a planet file of `records` slots (game planets in
// slots 1-3, the given wanderers after them) and 1000 sectors.
void writeSmallGame(const GameDirectory& dir, int wanderers = 2, int records = 40);

}  // namespace orbitrant
