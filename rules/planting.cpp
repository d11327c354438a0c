#include "rules/planting.h"

#include "rules/new_wanderer.h"

namespace orbitrant {

PlantingResult plantWanderers(PlanetStore& store, const PlanetRecord& planet, int count,
                              const std::function<void(PlanetRecord&)>& name,
                              const std::function<void(const PlanetRecord&)>& announce) {
    PlantingResult result;
    const StoreResult<RegenRecord> settings = defaultSettings(store);
    if (!settings.ok()) {
        result.failure = settings.status();
        return result;
    }
    RecordPair pair{planet, *settings};
    Slot from = 1;
    while (static_cast<int>(result.slots.size()) < count) {
        // Every slot below the one planted last was taken when it was found.
        const StoreResult<std::optional<Slot>> free = store.firstFreeSlot(from);
        if (!free.ok()) {
            result.failure = free.status();
            break;
        }
        if (!free->has_value()) {
            result.noRoom = true;
            break;
        }
        name(pair.planet);
        announce(pair.planet);
        const StoreResult<std::optional<Slot>> planted = store.plant(pair, **free);
        if (!planted.ok()) {
            result.failure = planted.status();
            break;
        }
        if (!planted->has_value()) {
            result.noRoom = true;
            break;
        }
        result.slots.push_back(**planted);
        from = **planted + 1;
    }
    return result;
}

}  // namespace orbitrant
