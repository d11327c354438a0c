/*
 * Puts failures into a form that a test's messages and checks can use.
 */
#include "support/failures.h"

#include "platform/system_reason.h"

namespace orbitrant {

std::ostream& operator<<(std::ostream& out, const FileFailure& failure) {
    return out << failure.file << ": " << systemReason(failure) << " (code " << failure.code << ")";
}

void PrintTo(const FileFailure& failure, std::ostream* out) { *out << failure; }

StoreFailure openFailureOf(const PlanetStore& store) {
    if (store.openFailure()) return *store.openFailure();
    // ADD_FAILURE records the failure without leaving the function, so a value must still follow.
    ADD_FAILURE() << "the store opened";
    return StoreFailure{};
}

}  // namespace orbitrant
