#include "console/plain_platform.h"

namespace orbitrant {

void PlainPlatform::problem(Severity severity, std::string_view line) { writeLogLine(errFd_, severity, line, stamp_); }

void PlainPlatform::line(std::string_view text, Severity severity) { writeLogLine(outFd_, severity, text, stamp_); }

}  // namespace orbitrant
