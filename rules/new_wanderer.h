#pragma once
// The record of a new wanderer, and what it is planted with.

#include <cstdint>

#include "rules/random.h"
#include "store/planet_store.h"
#include "store/records.h"
#include "store/store_status.h"

namespace orbitrant {

// A new wanderer named "Wanderer": the creator marker, a random kind (0-6),
// sector (1 to `sectorCount`, at least 1) and stocks, drawn from `random` in
// this order: kind, sector, ore, org, equ, fighters and the three colonist groups; no
// credits; active. Bytes that carry nothing are 0.
PlanetRecord newWanderer(std::int16_t sectorCount, Random& random);

// The settings a new wanderer gets: the default record 0 of ZORVELIX.DAT as it
// is on file now (the built-in defaults when the planet file has no slot 0).
StoreResult<RegenRecord> defaultRegen(PlanetStore& store);

}  // namespace orbitrant
