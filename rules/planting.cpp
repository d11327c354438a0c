/*
 * Plants wanderers one at a time: each round finds a free slot, names and announces the planet,
 * then writes it. Slots planted before a failure or a full file stay in the result, so a caller
 * needs both the outcome and the list.
 */
#include "rules/planting.h"

#include <optional>

#include "rules/new_wanderer.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"

namespace orbitrant {

namespace {

Result plantingFailure(const PlanetStore& store, StoreStatus status, CreationMode mode) {
    return Result::with(outcomeOf(status), texts::plantingFailure(status, writeFailureText(store), mode),
                        explain(store, status));
}

}  // namespace

Planting plantWanderers(PlanetStore& store, CreationMode mode, const PlanetRecord& planet, int count,
                        const std::function<void(PlanetRecord&)>& name,
                        const std::function<void(const PlanetRecord&)>& announce) {
    Planting result;
    const StoreResult<RegenRecord> settings = defaultSettings(store);
    if (!settings.ok()) {
        result.result = plantingFailure(store, settings.status(), mode);
        return result;
    }
    // One pair serves every round, so whatever `name` leaves unset keeps its value from the round
    // before.
    RecordPair pair{planet, *settings};
    Slot from = 1;
    while (static_cast<int>(result.slots.size()) < count) {
        // Every slot below the one planted last was taken when it was found.
        const StoreResult<std::optional<Slot>> free = store.firstFreeSlot(from);
        if (!free.ok()) {
            result.result = plantingFailure(store, free.status(), mode);
            break;
        }
        if (!free->has_value()) {
            result.result.outcome = Outcome::nothingToDo;
            break;
        }
        name(pair.planet);
        announce(pair.planet);
        const StoreResult<std::optional<Slot>> planted = store.plant(pair, **free);
        if (!planted.ok()) {
            result.result = plantingFailure(store, planted.status(), mode);
            break;
        }
        if (!planted->has_value()) {
            result.result.outcome = Outcome::nothingToDo;
            break;
        }
        result.slots.push_back(**planted);
        // The search goes on from the slot that plant reports, not from the one found: if 5 was
        // found but 7 reported, it resumes at 8.
        from = **planted + 1;
    }
    return result;
}

}  // namespace orbitrant
