#pragma once
// KESTRUM.RPT, the location report: a plain-text list of the existing
// wanderers with their sectors, in slot order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "rules/result.h"

namespace orbitrant {

struct ReportRow {
    std::string name;  // as stored: at most 41 characters
    std::int16_t sector = 0;
};

// The report's bytes: an empty line, the title, an empty line, the heading,
// a rule, one row per wanderer (its name filled to 41 columns, three spaces,
// its sector in at least four columns) and the rule again; lines end in CR LF.
std::string reportText(const std::vector<ReportRow>& rows);

// Replaces KESTRUM.RPT with the report, whole, through a temporary file
// (KESTRUM.<random>.TMP beside it, store/file_replace.h): on any failure the
// old report stays as it was. done when the new one is in place; a new
// report takes the owner and the read and write permissions of
// `planetFile`. failed when it is not, naming the file that failed:
// "Cannot write KESTRUM.RPT: Is a directory." on the screen, "KESTRUM.RPT: Is
// a directory" as a problem line ("KESTRUM.0123456789ABCDEF.TMP: No space
// left on device" for the temporary file).
Result writeReportFile(FileAccess& files, const std::vector<ReportRow>& rows, const FileStatus& planetFile);

// Removes the temporary reports that killed runs left in the game directory
// (as store/new_file.h's removeLeftNewFiles() says), of its `names`. Only
// under the exclusive lock of the whole planet file, which no run that
// writes a report holds meanwhile.
void removeLeftReportFiles(FileAccess& files, const std::vector<std::string>& names);

}  // namespace orbitrant
