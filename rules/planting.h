#pragma once
// Planting new wanderers, one or many, into the free slots of the planet
// file as they are on file at each planting.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "store/planet_store.h"
#include "store/records.h"
#include "store/store_status.h"

namespace orbitrant {

struct PlantingResult {
    std::vector<Slot> slots;                  // the slots planted, in order
    bool noRoom = false;                      // a planet found no free slot left
    StoreStatus failure = StoreStatus::done;  // why planting stopped, when the files failed it
};

// Plants up to `count` copies of `planet`, each with the default settings of
// record 0 as they are on file now, into the lowest free slots. Before each
// planet, once a free slot is known for it, `name` may rename it (the
// batch's names come from a list file one at a time, and only for planets
// that find a slot); it is then given to `announce` before it is written.
PlantingResult plantWanderers(PlanetStore& store, const PlanetRecord& planet, int count,
                              const std::function<void(PlanetRecord&)>& name,
                              const std::function<void(const PlanetRecord&)>& announce);

}  // namespace orbitrant
