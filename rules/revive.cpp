/*
 * Runs one exclusive pass that both counts and revives, so no other holder of the lock can change
 * the file between the two. Each change is made from inside the visit, and its status is carried
 * out of the callback in `written`.
 */
#include "rules/revive.h"

#include "rules/store_result.h"

namespace orbitrant {

Revival reviveAll(PlanetStore& store) {
    Revival revival;
    if (!store.isOpen()) {
        revival.result = failureOf(store, store.openStatus());
        return revival;
    }
    int revived = 0;
    int existing = 0;
    const StoreStatus status = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        StoreStatus written = StoreStatus::done;
        const StoreStatus read = session.forEachWanderer(
            WandererFilter::destroyedToo, SettingsReading::skipped, [&](Slot slot, const RecordPair& before) {
                if (before.planet.active != 0) ++existing;
                // After a failed write the pass still runs on, but no further record is changed.
                if (written != StoreStatus::done || before.planet.active != 0 || !carriesMarkerAlone(before.planet)) {
                    return;
                }
                RecordPair after = before;
                after.planet.active = 1;
                written = session.change(slot, before, after);
                if (written == StoreStatus::done) ++revived;
            });
        return read != StoreStatus::done ? read : written;
    });
    if (status != StoreStatus::done) {
        revival.result = failureOf(store, status);
        return revival;
    }
    revival.revived = revived;
    // With 5 wanderers existing before the pass and 2 revived, this gives 7.
    revival.existingAfter = existing + revived;
    return revival;
}

}  // namespace orbitrant
