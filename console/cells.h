#pragma once
// The console's screen as cells: 80x25 code page 437 characters, each with
// its attribute (background colour in the high nibble, foreground in the
// low one).

#include <array>
#include <cstdint>

namespace orbitrant {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
};

// Row-major, row 1 first: cell (column, row) is at (row - 1) * 80 + (column - 1).
using ScreenCells = std::array<Cell, kScreenColumns * kScreenRows>;

}  // namespace orbitrant
