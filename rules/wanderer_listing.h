#pragma once
// The two operations that only read the planets: the count of existing
// wanderers, and the location report. Both read TWPLAN.DAT under a shared
// lock of the whole file.

#include <string>

#include "store/planet_store.h"
#include "store/store_status.h"

namespace orbitrant {

// The number of existing wanderers (slots from 1 that carry the creator
// marker and are not destroyed).
StoreResult<int> countWanderers(PlanetStore& store);

struct ReportResult {
    StoreStatus store = StoreStatus::done;  // why the planets could not be read
    bool written = false;                   // KESTRUM.RPT replaced by the new report
    int rows = 0;                           // the existing wanderers listed
    std::string problem;                    // why the report was not written
};

// Replaces KESTRUM.RPT with the list of the existing wanderers, read under the
// lock that the report is written under.
ReportResult writeReport(PlanetStore& store);

}  // namespace orbitrant
