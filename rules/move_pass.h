#pragma once
// The move itself: one pass over the planet file under the exclusive lock of
// the whole file, in which every wanderer that exists (or that its settings
// recreate) gets a random sector and its stocks replenished, and the
// location report is rewritten with the new sectors.

#include <cstdint>
#include <string>

#include "store/planet_store.h"
#include "store/store_status.h"

namespace orbitrant {

struct MoveResult {
    StoreStatus store = StoreStatus::done;  // why the pass stopped, if it did
    int moved = 0;                          // wanderers moved, the recreated ones included
    int recreated = 0;                      // destroyed wanderers recreated
    bool reportWritten = false;             // KESTRUM.RPT replaced
    std::string reportProblem;              // why it was not: "KESTRUM.RPT: Is a directory"
};

// `sectorCount` is at least 1. Each wanderer's values are computed from what
// is on file under the lock, and only the fields that the move sets are
// written.
MoveResult moveAllWanderers(PlanetStore& store, std::int16_t sectorCount);

}  // namespace orbitrant
