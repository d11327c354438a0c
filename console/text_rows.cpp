/*
 * Cuts text greedily, one row at a time from what is left.
 */
#include "console/text_rows.h"

namespace orbitrant {

std::vector<std::string> wrappedRows(std::string_view text, std::size_t width) {
    std::vector<std::string> rows;
    if (width == 0) return rows;
    while (text.size() > width) {
        // Index width is searched too, so a word ending just before it fits: "ab cd ef" at 5 gives
        // "ab cd" and "ef".
        std::size_t cut = text.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
        rows.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
    rows.emplace_back(text);
    return rows;
}

}  // namespace orbitrant
