#pragma once
// The lines of a run's log on Windows, and the help text: to a console
// through WriteConsoleW as UTF-16 (so that the console's code page does not
// matter), to a pipe, a file or NUL as bytes through WriteFile, stamped when
// asked. Lines end in CR LF, as Windows' text files do (a log that a
// scheduled .cmd appends its own lines to, a file opened in Notepad).

#include <string>
#include <string_view>

#include "console/line_output.h"
#include "console/log_line.h"

namespace orbitrant {

enum class StandardStream { output, error };

// `text` with every line feed that no carriage return precedes made CR LF.
std::string windowsLineEndings(std::string_view text);

// Writes `text` (UTF-8) whole to the stream, its line feeds as CR LF: done,
// or how the write failed (also when the stream is not there).
FileResult<> writeStandard(StandardStream stream, std::string_view text);

class StandardLineOutput final : public LineOutput {
public:
    StandardLineOutput(StandardStream stream, LineStamp stamp) : stream_(stream), stamp_(stamp) {}
    FileResult<> writeLine(Severity severity, std::string_view text) override;

private:
    StandardStream stream_;
    LineStamp stamp_;
};

}  // namespace orbitrant
