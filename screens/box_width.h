#pragma once
// How wide a box is for a line that it shows whole: the line, with a blank
// and the frame on either side of it.

#include <algorithm>
#include <cstddef>

namespace orbitrant {

// The columns of a box beside its line: a frame and a blank on either side.
inline constexpr int kBoxMargin = 4;

// The width of a box that shows a line of `length` characters whole.
constexpr int boxWidthFor(std::size_t length) { return static_cast<int>(length) + kBoxMargin; }

// The same, but no narrower than `least` (the box's own width) and no wider
// than `most` (what the screen holds of it; a longer line is cut).
constexpr int boxWidthFor(std::size_t length, int least, int most) {
    return std::min(most, std::max(least, boxWidthFor(length)));
}

// How many characters of a line a box `width` columns wide shows.
constexpr std::size_t lineRoomIn(int width) { return static_cast<std::size_t>(std::max(0, width - kBoxMargin)); }

}  // namespace orbitrant
