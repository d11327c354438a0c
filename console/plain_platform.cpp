#include "console/plain_platform.h"

#include <string>

#include "console/write_all.h"

namespace orbitrant {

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

std::string localTimeStamp(std::time_t when) {
    std::tm local{};
    char text[32];
    if (::localtime_r(&when, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local) == 0) {
        return "0000-00-00 00:00:00 ";
    }
    return text;
}

void PlainPlatform::write(int fd, std::string_view text) {
    if (stamp_ == Stamp::none) {
        writePlainLine(fd, text);
        return;
    }
    writePlainLine(fd, localTimeStamp(std::time(nullptr)) + std::string(text));
}

void PlainPlatform::problem(std::string_view line) { write(errFd_, line); }

void PlainPlatform::line(std::string_view text) { write(outFd_, text); }

}  // namespace orbitrant
