#pragma once
// What the tests make of failures: a failed call as a message shows it, the
// handle of an open that a test expects to work, the kind and the file of a
// failure, and why a store did not open.

#include <optional>
#include <ostream>
#include <string>

#include "platform/file_access.h"
#include "store/planet_store.h"

namespace orbitrant {

// "TWPLAN.DAT: Permission denied (code 13)", for a test's message.
std::ostream& operator<<(std::ostream& out, const FileFailure& failure);
void PrintTo(const FileFailure& failure, std::ostream* out);

// The handle that `opened` holds; kNoFile when the open failed.
inline FileHandle handleOf(const FileResult<FileHandle>& opened) { return opened ? *opened : kNoFile; }

// The kind of the failure of `result`; none when it is done.
template <typename T>
std::optional<FailureKind> failureKind(const FileResult<T>& result) {
    return result ? std::nullopt : std::optional<FailureKind>(result.failure().kind);
}
// The file that the failure of `result` names; none when it is done.
template <typename T>
std::optional<std::string> failedFile(const FileResult<T>& result) {
    return result ? std::nullopt : std::optional<std::string>(result.failure().file);
}

// Why `store` did not open; a failure of the test (and a failure of no
// cause) when it did.
StoreFailure openFailureOf(const PlanetStore& store);

}  // namespace orbitrant
