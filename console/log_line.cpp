/*
 * Forms the bytes of one log line: a prefix chosen by destination, the text made printable, then a
 * line feed. Only the stamped form reads localNow.
 */
#include "console/log_line.h"

namespace orbitrant {

int journalPriority(Severity severity) {
    switch (severity) {
    case Severity::error:
        return 3;  // LOG_ERR
    case Severity::warning:
        return 4;  // LOG_WARNING
    case Severity::info:
        return 6;  // LOG_INFO
    }
    return 3;
}

std::string timeStamp(const std::tm& local) {
    char text[32];
    // strftime returns 0 when the result does not fit, and the buffer's contents are then
    // unspecified; the fallback keeps the usual 20-character width.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local) == 0) {
        return "0000-00-00 00:00:00 ";
    }
    return text;
}

std::string logLineBytes(std::string_view text, Severity severity, LineDestination destination, const std::tm& localNow) {
    std::string line;
    switch (destination) {
    case LineDestination::journal:
        line.push_back('<');
        line.push_back(static_cast<char>('0' + journalPriority(severity)));
        line.push_back('>');
        break;
    case LineDestination::stampedLog:
        line = timeStamp(localNow);
        break;
    case LineDestination::plain:
        break;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A line feed inside the text also becomes '?', so one call gives one line.
        line.push_back(byte < 0x20 || byte > 0x7E ? '?' : c);
    }
    line.push_back('\n');
    return line;
}

}  // namespace orbitrant
