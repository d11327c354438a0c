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

// Replaces KESTRUM.RPT with the report, whole: on any failure the old report
// stays as it was. done when the new one is in place; a new report takes the
// owner and permissions of `planetFile`. failed when it is not, saying why:
// "Cannot write KESTRUM.RPT: Is a directory." on the screen, "KESTRUM.RPT: Is
// a directory" as a problem line.
Result writeReportFile(FileAccess& files, const std::vector<ReportRow>& rows, const FileStatus& planetFile);

}  // namespace orbitrant
