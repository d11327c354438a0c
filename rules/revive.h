#pragma once
// The revive of all destroyed wanderers (menu key E).

#include "store/planet_store.h"
#include "store/store_status.h"

namespace orbitrant {

// Every destroyed wanderer whose creator field holds the marker alone gets its
// active byte set to 1 again, in one pass under the exclusive lock of the
// whole file; nothing else of its records changes. The number revived;
// `existingAfter`, when given, gets the number of wanderers that exist after
// the revive, counted in the same pass (so under the same lock).
StoreResult<int> reviveAll(PlanetStore& store, int* existingAfter = nullptr);

}  // namespace orbitrant
