#include "console/plain_platform.h"

#include <string>

#include "console/write_all.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0';
}

}  // namespace

void writePlainLine(int fd, std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            c = '?';
        }
    }
    line += '\n';
    writeAll(fd, line);
}

void PlainPlatform::noteText(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty()) {
        writePlainLine(outFd_, text);
    }
}

void PlainPlatform::problem(std::string_view line) {
    writePlainLine(errFd_, line);
}
