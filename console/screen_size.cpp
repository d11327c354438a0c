/*
 * Builds the short text shown in place of the program from the screen's size and kind, each line
 * cut to fit.
 */
#include "console/screen_size.h"

#include <algorithm>

namespace orbitrant {

std::vector<std::string> enlargeMessage(ScreenSize size, ScreenKind kind) {
    const char* screen = kind == ScreenKind::consoleWindow ? "the console window" : "the terminal";
    std::vector<std::string> lines{"Please enlarge " + std::string(screen) + " to " + std::to_string(kMinimumColumns) + "x" +
                                   std::to_string(kMinimumRows) + " (now " + std::to_string(size.columns) + "x" +
                                   std::to_string(size.rows) + ")."};
    if (size.rows > 1) lines.emplace_back("ESC ends the program.");
    // A width of zero or less counts as 1, since a negative one cast to std::size_t would be huge
    // and cut nothing.
    const auto width = static_cast<std::size_t>(std::max(size.columns, 1));
    for (std::string& line : lines) {
        if (line.size() > width) line.resize(width);
    }
    return lines;
}

}  // namespace orbitrant
