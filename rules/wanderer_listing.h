#pragma once
// The two operations that only read the planets: the count of existing
// wanderers, and the location report. Both read TWPLAN.DAT under a shared
// lock of the whole file.

#include <optional>
#include <string>

#include "rules/result.h"
#include "store/planet_store.h"

namespace orbitrant {

// The count of existing wanderers (slots from 1 that carry the creator
// marker and are not destroyed), as the menu shows it.
struct WandererCount {
    Result result;
    // The count shown: none when it could not be had (it is not guessed);
    // 0 when there is no planet file, so no wanderer on file.
    std::optional<int> shown;
};
// Without a planet file, the result's line names the directory:
// "TWPLAN.DAT was not found in /srv/game.".
WandererCount countWanderers(PlanetStore& store);

// The location report as written.
struct WandererReport {
    Result result;
    // The existing wanderers listed, when the planets could be read (the
    // report may still have failed).
    std::optional<int> rows;
};
// Replaces KESTRUM.RPT with the list of the existing wanderers, read under the
// lock that the report is written under. A failure's problem line is the one
// of a report written on its own (texts::reportAloneProblemLine()).
WandererReport writeReport(PlanetStore& store);

// The line that says what a report written on its own did: "Listed 12
// wanderers; KESTRUM.RPT written."
std::string reportSummaryLine(int wanderers);

}  // namespace orbitrant
