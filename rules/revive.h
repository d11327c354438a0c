#pragma once
// The revive of all destroyed wanderers (menu key E).

#include "rules/result.h"
#include "store/planet_store.h"

namespace orbitrant {

struct Revival {
    Result result;
    int revived = 0;        // wanderers revived
    int existingAfter = 0;  // wanderers that exist after the revive, counted in the same pass
};

// Every destroyed wanderer whose creator field holds the marker alone gets its
// active byte set to 1 again, in one pass under the exclusive lock of the
// whole file; nothing else of its records changes. The wanderers that exist
// afterwards are counted in the same pass (so under the same lock). A store
// that did not open revives nothing and says why.
Revival reviveAll(PlanetStore& store);

}  // namespace orbitrant
