/*
 * Plants wanderers one at a time. The default settings are read once; then each round finds a free
 * slot, lets the callbacks name and announce the planet, and writes it. The loop ends at the count
 * or at the first obstacle, and slots planted before that stay in the result.
 */
#include "rules/planting.h"

#include <optional>

#include "rules/new_wanderer.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"

namespace orbitrant {

namespace {

Result plantingFailure(const StoreFailure& failure, CreationMode mode) {
    return Result::with(outcomeOf(failure.status),
                        texts::plantingFailure(failure.status, writeFailureText(failure), mode), explain(failure));
}

}  // namespace

Planting plantWanderers(PlanetStore& store, CreationMode mode, const PlanetRecord& planet, int count,
                        const std::function<void(PlanetRecord&)>& name,
                        const std::function<void(const PlanetRecord&)>& announce) {
    Planting result;
    const StoreResult<RegenRecord> regen = defaultRegen(store);
    if (!regen.ok()) {
        result.result = plantingFailure(regen.failure(), mode);
        return result;
    }
    RecordPair pair{planet, *regen};
    // The search starts past slot 0, whose settings serve as the defaults.
    Slot from = 1;
    while (static_cast<int>(result.slots.size()) < count) {
        // Every slot below the one planted last was taken when it was found.
        const StoreResult<std::optional<Slot>> free = store.firstFreeSlot(from);
        if (!free.ok()) {
            result.result = plantingFailure(free.failure(), mode);
            break;
        }
        if (!free->has_value()) {
            result.result.outcome = Outcome::nothingToDo;
            break;
        }
        // One pair serves all rounds, so a name set here stays for the next planet unless the
        // callback changes it.
        name(pair.planet);
        announce(pair.planet);
        const StoreResult<std::optional<Slot>> planted = store.plant(pair, **free);
        if (!planted.ok()) {
            result.result = plantingFailure(planted.failure(), mode);
            break;
        }
        // Planting can end without a slot even though the search found one; it is told like a full
        // file.
        if (!planted->has_value()) {
            result.result.outcome = Outcome::nothingToDo;
            break;
        }
        result.slots.push_back(**planted);
        from = **planted + 1;
    }
    return result;
}

}  // namespace orbitrant
