#include "console/plain_platform.h"

namespace orbitrant {

// A line that cannot be written is the output's owner's to note (the host's).
void PlainPlatform::problem(Severity severity, std::string_view line) { (void)errorOutput_.writeLine(severity, line); }

void PlainPlatform::line(std::string_view text, Severity severity) { (void)output_.writeLine(severity, text); }

}  // namespace orbitrant
