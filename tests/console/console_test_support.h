#pragma once
// Helpers shared by the console tests.

#include <cstdint>

#include "console/console.h"

namespace orbitrant {

// Fills every screen row with its own letter: row 1 'a', row 2 'b', ...
inline void letterScreen(Console& con) {
    for (int row = 1; row <= kScreenRows; ++row) {
        std::uint8_t bytes[kScreenColumns * 2];
        for (int i = 0; i < kScreenColumns; ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>('a' + row - 1);
            bytes[2 * i + 1] = 0x07;
        }
        con.copyIn(1, row, kScreenColumns, row, bytes);
    }
}

inline char letterOf(int row) { return static_cast<char>('a' + row - 1); }

}  // namespace orbitrant
