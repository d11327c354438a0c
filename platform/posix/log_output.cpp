/*
 * Writes a log line in the form that suits its descriptor. writeLogLine() asks isJournalStream()
 * anew for each line, which compares the device and inode parsed from JOURNAL_STREAM with those of
 * the descriptor. A match takes precedence over the stamp asked for.
 */
#include "platform/posix/log_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <ctime>

#include "platform/local_time.h"
#include "platform/posix/system_failure.h"
#include "platform/posix/write_all.h"

namespace orbitrant {

std::optional<StreamId> parseJournalStream(const char* value) {
    if (value == nullptr) return std::nullopt;
    const std::string_view text = value;
    const std::size_t colon = text.find(':');
    // Both sides of the colon must be non-empty: "8:" and ":1234" give nothing, "8:1234" gives
    // device 8 and inode 1234.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    StreamId id;
    const char* const end = text.data() + text.size();
    const auto [deviceEnd, deviceError] = std::from_chars(text.data(), text.data() + colon, id.device);
    const auto [inodeEnd, inodeError] = std::from_chars(text.data() + colon + 1, end, id.inode);
    // from_chars stops at the first character that is no digit, so the end pointers must be
    // compared too: "8x:12" and "8:12x" parse without an error code. A number too large for the
    // field does set one.
    if (deviceError != std::errc() || deviceEnd != text.data() + colon || inodeError != std::errc() ||
        inodeEnd != end) {
        return std::nullopt;
    }
    return id;
}

bool isJournalStream(int fd, const char* journalStream) {
    const std::optional<StreamId> id = parseJournalStream(journalStream);
    struct stat file {};
    // `id` is tested first because the later operands dereference it; a failed fstat counts as no
    // match.
    return id && ::fstat(fd, &file) == 0 && static_cast<unsigned long long>(file.st_dev) == id->device &&
           static_cast<unsigned long long>(file.st_ino) == id->inode;
}

FileResult<> writeLogLine(int fd, Severity severity, std::string_view text, LineStamp stamp) {
    // Each stream by what it is: systemd may give the journal one of them
    // and a file the other.
    const LineDestination destination = isJournalStream(fd, std::getenv("JOURNAL_STREAM")) ? LineDestination::journal
                                        : stamp == LineStamp::localTime                    ? LineDestination::stampedLog
                                                                                           : LineDestination::plain;
    if (writeAll(fd, logLineBytes(text, severity, destination, localTime(std::time(nullptr))))) return {};
    // A write that took no byte and said nothing is a full device's.
    return errno == 0 ? FileFailure::of(FailureKind::noSpace, {}) : lastFailure({});
}

}  // namespace orbitrant
