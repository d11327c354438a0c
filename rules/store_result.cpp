/*
 * Converts store answers into operation results, one screen line and one problem line per failure.
 */
#include "rules/store_result.h"

#include "rules/status_texts.h"

namespace orbitrant {

Outcome outcomeOf(StoreStatus status) {
    switch (status) {
    case StoreStatus::done:
        return Outcome::done;
    case StoreStatus::busy:
        return Outcome::busy;
    // A status added later counts as failed until given a case.
    default:
        return Outcome::failed;
    }
}

Result failureOf(const StoreFailure& failure) {
    return Result::with(outcomeOf(failure.status), {screenText(failure)}, explain(failure));
}

}  // namespace orbitrant
