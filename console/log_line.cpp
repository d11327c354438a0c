#include "console/log_line.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>

#include "platform/posix/write_all.h"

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

std::string localTimeStamp(std::time_t when) {
    std::tm local{};
    char text[32];
    if (::localtime_r(&when, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local) == 0) {
        return "0000-00-00 00:00:00 ";
    }
    return text;
}

std::optional<StreamId> parseJournalStream(const char* value) {
    if (value == nullptr) return std::nullopt;
    const std::string_view text = value;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    StreamId id;
    const char* const end = text.data() + text.size();
    const auto [deviceEnd, deviceError] = std::from_chars(text.data(), text.data() + colon, id.device);
    const auto [inodeEnd, inodeError] = std::from_chars(text.data() + colon + 1, end, id.inode);
    if (deviceError != std::errc() || deviceEnd != text.data() + colon || inodeError != std::errc() ||
        inodeEnd != end) {
        return std::nullopt;
    }
    return id;
}

bool isJournalStream(int fd, const char* journalStream) {
    const std::optional<StreamId> id = parseJournalStream(journalStream);
    struct stat file {};
    return id && ::fstat(fd, &file) == 0 && static_cast<unsigned long long>(file.st_dev) == id->device &&
           static_cast<unsigned long long>(file.st_ino) == id->inode;
}

std::string logLineBytes(std::string_view text, Severity severity, LineDestination destination, std::time_t now) {
    std::string line;
    switch (destination) {
    case LineDestination::journal:
        line.push_back('<');
        line.push_back(static_cast<char>('0' + journalPriority(severity)));
        line.push_back('>');
        break;
    case LineDestination::stampedLog:
        line = localTimeStamp(now);
        break;
    case LineDestination::plain:
        break;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        line.push_back(byte < 0x20 || byte > 0x7E ? '?' : c);
    }
    line.push_back('\n');
    return line;
}

bool errorOutputIsTheJournal() { return isJournalStream(2, std::getenv("JOURNAL_STREAM")); }

bool writeLogLine(int fd, Severity severity, std::string_view text, LineStamp stamp) {
    const LineDestination destination = errorOutputIsTheJournal() ? LineDestination::journal
                                        : stamp == LineStamp::localTime                    ? LineDestination::stampedLog
                                                                                           : LineDestination::plain;
    return writeAll(fd, logLineBytes(text, severity, destination, std::time(nullptr)));
}

}  // namespace orbitrant
