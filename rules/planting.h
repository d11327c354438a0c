#pragma once
// Planting new wanderers, one or many, into the free slots of the planet
// file as they are on file at each planting.

#include <cstdint>
#include <functional>
#include <vector>

#include "rules/result.h"
#include "store/planet_store.h"
#include "store/records.h"

namespace orbitrant {

enum class CreationMode {
    one,    // menu key A
    batch,  // menu key B: asks how many, and whether to name them from a list file
};

struct Planting {
    // done when every planet asked for was planted; nothingToDo when a planet
    // found no free slot left; failed or busy when the files failed it, with
    // the reason in the words of the creation's dialogue.
    Result result;
    std::vector<Slot> slots;  // the slots planted, in order
};

// Plants up to `count` copies of `planet`, each with the default settings of
// record 0 as they are on file now, into the lowest free slots. Before each
// planet, once a free slot is known for it, `name` may rename it (the
// batch's names come from a list file one at a time, and only for planets
// that find a slot); it is then given to `announce` before it is written.
// `mode` says whose words tell a failure.
Planting plantWanderers(PlanetStore& store, CreationMode mode, const PlanetRecord& planet, int count,
                        const std::function<void(PlanetRecord&)>& name,
                        const std::function<void(const PlanetRecord&)>& announce);

}  // namespace orbitrant
