/*
 * Writes terminal control sequences in short form and finds a cursor position report in received
 * text. The append functions add to the caller's string, so several sequences can be gathered
 * before sending. Parameters that terminals take as 1 when absent are mostly left out.
 */
#include "console/escape_sequences.h"

#include <algorithm>

namespace orbitrant {

namespace escapes {

void appendCursorForward(std::string& out, int columns) {
    out += csi;
    if (columns != 1) {
        out += std::to_string(columns);
    }
    out += 'C';
}

// Row comes first here, unlike the model's column and row. (1,1) needs no numbers, row 5 column 1
// gives "5H", and row 1 column 8 gives "1;8H".
void appendCursorPosition(std::string& out, int row, int column) {
    out += csi;
    if (row != 1 || column != 1) {
        out += std::to_string(row);
    }
    if (column != 1) {
        out += ';';
        out += std::to_string(column);
    }
    out += 'H';
}

void appendColours(std::string& out, int foreground, int background) {
    // Without this return a bare "m" would be sent, which resets all attributes.
    if (foreground < 0 && background < 0) {
        return;
    }
    out += csi;
    if (foreground >= 0) {
        out += std::to_string(foreground);
    }
    if (background >= 0) {
        if (foreground >= 0) {
            out += ';';
        }
        out += std::to_string(background);
    }
    out += 'm';
}

std::optional<CursorReport> findCursorReport(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text.substr(i, csi.size()) != csi) {
            continue;
        }
        std::size_t j = i + csi.size();
        int numbers[2] = {0, 0};
        int index = 0;
        bool digits = false;
        for (; j < text.size(); ++j) {
            char c = text[j];
            if (c >= '0' && c <= '9') {
                // The cap keeps a long run of digits from overflowing the int.
                numbers[index] = std::min(numbers[index] * 10 + (c - '0'), 9999);
                digits = true;
            } else if (c == ';' && index == 0 && digits) {
                index = 1;
                digits = false;
            } else {
                break;
            }
        }
        // Both numbers and the final R are required, so a report cut off midway is not found.
        if (j < text.size() && text[j] == 'R' && index == 1 && digits) {
            return CursorReport{i, j + 1, numbers[0], numbers[1]};
        }
    }
    return std::nullopt;
}

}  // namespace escapes

}  // namespace orbitrant
