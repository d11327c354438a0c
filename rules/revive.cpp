/*
 * Sets the active byte of destroyed wanderers again in one locked pass, and derives the number
 * that exist afterwards from the same pass. Both counts are kept locally and reach the result once
 * the pass has succeeded.
 */
#include "rules/revive.h"

#include "rules/store_result.h"

namespace orbitrant {

Revival reviveAll(PlanetStore& store) {
    Revival revival;
    if (!store.isOpen()) {
        revival.result = failureOf(*store.openFailure());
        return revival;
    }
    int revived = 0;
    int existing = 0;
    const StoreResult<> passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        StoreResult<> written;
        const StoreResult<> read = session.forEachWanderer(
            WandererFilter::destroyedToo, RegenReading::skipped, [&](Slot slot, const RecordPair& before) {
                // Counted from the state before the change, so a wanderer revived here is not
                // counted twice.
                if (before.planet.active != 0) ++existing;
                if (!written || before.planet.active != 0 || !carriesMarkerAlone(before.planet)) {
                    return;
                }
                RecordPair after = before;
                after.planet.active = 1;
                written = session.change(slot, before, after);
                if (written) ++revived;
            });
        return !read ? read : written;
    });
    if (!passed) {
        revival.result = failureOf(passed.failure());
        return revival;
    }
    revival.revived = revived;
    // With 5 existing and 2 revived, 7 exist afterwards.
    revival.existingAfter = existing + revived;
    return revival;
}

}  // namespace orbitrant
