#pragma once
// How wide a box is for a line that it shows whole: the line, with a blank
// and the frame on either side of it.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_rows.h"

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

// What a box shows of a text: its width, and the text's rows within its
// margins. The box keeps `least` columns when the text fits a row of them;
// it takes as many as the text needs for one row, up to `most` (what the
// screen holds of it); a text longer than a row of `most` is cut into rows
// at blanks, every word kept.
struct BoxText {
    int width = 0;
    std::vector<std::string> rows;
};
inline BoxText boxTextFor(std::string_view text, int least, int most) {
    BoxText box;
    box.width = boxWidthFor(text.size(), least, std::max(least, most));
    box.rows = wrappedRows(text, lineRoomIn(box.width));
    return box;
}

}  // namespace orbitrant
