#pragma once
// The one place where the lines of a run's log are written: the problems,
// notices and summary that must reach the operator on the output or the
// error output, outside the screen.
//
// A line goes out as printable ASCII (every other byte becomes '?', so no
// escape code reaches a log or a terminal), then a line feed. What stands in
// front of it depends on where the line's own stream goes:
//   - when that stream is the systemd journal (the stream that
//     JOURNAL_STREAM names; a service may have the other one elsewhere):
//     the line's priority in the journal's stream protocol, "<3>" an error,
//     "<4>" a warning, "<6>" information, and no time, which the journal
//     adds itself;
//   - otherwise the local date and time when the line is to be stamped (a
//     log file kept by cron), else nothing.
// Which of these a stream is, and the writing, are the platform's
// (console/line_output.h is the seam; platform/posix/log_output.h the POSIX
// side); here is only the form.

#include <ctime>
#include <string>
#include <string_view>

namespace orbitrant {

// How much a line matters to the operator.
enum class Severity {
    error,    // the run failed or did not finish
    warning,  // something to look at: busy (retry later), a rebuilt or repaired file
    info,     // what the run did
};

// Whether a line written anywhere but to the journal begins with the time.
enum class LineStamp { none, localTime };

// The journal's syslog priority of a severity: 3, 4 or 6.
int journalPriority(Severity severity);

// "YYYY-MM-DD HH:MM:SS " of a local time (the platform converts the clock's
// time: platform/local_time.h).
std::string timeStamp(const std::tm& local);

// Where a line goes, as far as its form depends on it.
enum class LineDestination { journal, stampedLog, plain };

// The bytes written for one line of text.
std::string logLineBytes(std::string_view text, Severity severity, LineDestination destination, const std::tm& localNow);

}  // namespace orbitrant
