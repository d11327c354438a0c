/*
 * Pairs the outcome of a store status with its screen line and problem line, so that callers get
 * all three from one call.
 */
#include "rules/store_result.h"

#include "rules/status_texts.h"
#include "store/planet_store.h"

namespace orbitrant {

Outcome outcomeOf(StoreStatus status) {
    switch (status) {
    case StoreStatus::done:
        return Outcome::done;
    case StoreStatus::busy:
        return Outcome::busy;
    default:
        return Outcome::failed;
    }
}

Result failureOf(const PlanetStore& store, StoreStatus status) {
    // Without this, done would return one empty screen line instead of no lines.
    if (status == StoreStatus::done) return Result::ok();
    return Result::with(outcomeOf(status), {screenText(store, status)}, explain(store, status));
}

}  // namespace orbitrant
