#pragma once
// LineOutput: the console's seam for the lines of a run's log, one for each
// stream the process has (its output, its error output). The platform makes
// them (platform/posix/log_output.h on POSIX): it knows where a stream goes
// (the systemd journal, a log file, a terminal), gives each line the form
// that destination takes (console/log_line.h) and writes it.

#include <string_view>

#include "console/log_line.h"
#include "platform/file_failure.h"

namespace orbitrant {

class LineOutput {
public:
    virtual ~LineOutput() = default;
    // Writes `text` as one line of the given severity: done, or how the
    // write failed (the system's reason; the stream is the caller's to name).
    virtual FileResult<> writeLine(Severity severity, std::string_view text) = 0;
};

}  // namespace orbitrant
