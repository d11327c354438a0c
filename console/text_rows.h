#pragma once
// A text cut into rows of a given width for a box or a message area, at
// blanks where it can, so that no word runs over a frame.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orbitrant {

// Rows of at most `width` characters, cut at the last blank that lets a row
// fit (the blanks at a cut dropped), or within a word longer than a row.
std::vector<std::string> wrappedRows(std::string_view text, std::size_t width);

}  // namespace orbitrant
