/*
 * Routes problems to errorOutput_ and other lines to output_; writeLine's success flag goes no
 * further.
 */
#include "console/plain_platform.h"

namespace orbitrant {

void PlainPlatform::problem(Severity severity, std::string_view line) { errorOutput_.writeLine(severity, line); }

void PlainPlatform::line(std::string_view text, Severity severity) { output_.writeLine(severity, text); }

}  // namespace orbitrant
