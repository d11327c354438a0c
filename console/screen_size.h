#pragma once
// The size of screen the program needs, and what a smaller one shows
// instead. The model is 80x25, but no screen of the program uses its row 25,
// so 80 columns and 24 rows show all of it.

#include <string>
#include <vector>

#include "console/cells.h"

namespace orbitrant {

// A screen's size in character cells, as the system reports it.
struct ScreenSize {
    int columns = kScreenColumns;
    int rows = kScreenRows;
    bool operator==(const ScreenSize&) const = default;
};

inline constexpr int kMinimumColumns = kScreenColumns;
inline constexpr int kMinimumRows = kScreenRows - 1;

// Whether a screen of `size` shows the whole program.
constexpr bool fitsTheProgram(ScreenSize size) {
    return size.columns >= kMinimumColumns && size.rows >= kMinimumRows;
}

// How many of the model's rows a screen of `size` shows (a screen of 24 rows
// has no row 25).
constexpr int shownRows(ScreenSize size) { return size.rows < kScreenRows ? size.rows : kScreenRows; }

// What the operator calls the screen the program runs on: a terminal, or
// on Windows a console window.
enum class ScreenKind { terminal, consoleWindow };

// The lines a screen too small for the program shows alone: "Please enlarge
// the terminal to 80x24 (now 70x20)." ("the console window" on Windows) and
// "ESC ends the program.", each cut to the screen's width; the second only
// where there is a second row.
std::vector<std::string> enlargeMessage(ScreenSize size, ScreenKind kind = ScreenKind::terminal);

}  // namespace orbitrant
