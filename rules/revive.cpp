#include "rules/revive.h"

namespace orbitrant {

StoreResult<int> reviveAll(PlanetStore& store, int* existingAfter) {
    int revived = 0;
    int existing = 0;
    const StoreStatus status = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        StoreStatus written = StoreStatus::done;
        const StoreStatus read =
            session.forEachWanderer(WandererFilter::destroyedToo, false, [&](Slot slot, const RecordPair& before) {
                if (before.planet.active != 0) ++existing;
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
    if (status != StoreStatus::done) return status;
    if (existingAfter != nullptr) *existingAfter = existing + revived;
    return revived;
}

}  // namespace orbitrant
