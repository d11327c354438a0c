#pragma once
// The one mapping from what the store answered to how an operation went.

#include "rules/result.h"
#include "store/store_status.h"

namespace orbitrant {

// done for done, busy for busy, failed for every other status.
Outcome outcomeOf(StoreStatus status);

// A failure of the store as the operation's result: the screen's line and
// the problem line of rules/status_texts.h, with the file and the reason.
Result failureOf(const StoreFailure& failure);

}  // namespace orbitrant
