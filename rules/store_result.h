#pragma once
// The one mapping from what the store answered to how an operation went.

#include "rules/result.h"
#include "store/store_status.h"

namespace orbitrant {

class PlanetStore;

// done for done, busy for busy, failed for every other status.
Outcome outcomeOf(StoreStatus status);

// A failure of `store` as the operation's result: the screen's line and the
// problem line of rules/status_texts.h, with the store's file and reason.
Result failureOf(const PlanetStore& store, StoreStatus status);

}  // namespace orbitrant
