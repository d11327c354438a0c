#pragma once
// The lines of a run's log on Windows: to a console through WriteConsoleW
// (so that the console's code page does not matter), to a pipe, a file or
// NUL as bytes, stamped when asked.

#include <string_view>

#include "console/line_output.h"
#include "console/log_line.h"

namespace orbitrant {

enum class StandardStream { output, error };

// Writes `bytes` whole to the stream; false when a write failed.
bool writeStandard(StandardStream stream, std::string_view bytes);

class StandardLineOutput final : public LineOutput {
public:
    StandardLineOutput(StandardStream stream, LineStamp stamp) : stream_(stream), stamp_(stamp) {}
    bool writeLine(Severity severity, std::string_view text) override;

private:
    StandardStream stream_;
    LineStamp stamp_;
};

}  // namespace orbitrant
