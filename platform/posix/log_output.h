#pragma once
// Log lines on the process's descriptors: the POSIX side of LineOutput
// (console/line_output.h). A line goes in the journal's form when its own
// descriptor is the systemd journal (the stream that JOURNAL_STREAM names),
// otherwise stamped as asked (console/log_line.h).

#include <optional>
#include <string_view>

#include "console/line_output.h"
#include "console/log_line.h"

namespace orbitrant {

// The device and inode of a JOURNAL_STREAM value ("DEVICE:INODE", both in
// decimal); nothing for a missing or malformed value.
struct StreamId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
};
std::optional<StreamId> parseJournalStream(const char* value);

// True when `fd` is the stream that `journalStream` (JOURNAL_STREAM's value)
// names.
bool isJournalStream(int fd, const char* journalStream);

// Writes one line to `fd`: in the journal's form when `fd` is the journal,
// otherwise stamped as `stamp` says: done, or how the write failed.
FileResult<> writeLogLine(int fd, Severity severity, std::string_view text, LineStamp stamp = LineStamp::none);

// The lines of one descriptor, each written whole by writeLogLine.
class DescriptorLineOutput : public LineOutput {
public:
    DescriptorLineOutput(int fd, LineStamp stamp) : fd_(fd), stamp_(stamp) {}
    FileResult<> writeLine(Severity severity, std::string_view text) override {
        return writeLogLine(fd_, severity, text, stamp_);
    }

private:
    int fd_;
    LineStamp stamp_;
};

}  // namespace orbitrant
