#pragma once
// The deletion of a wanderer from the settings form.

#include "rules/settings_fields.h"
#include "store/planet_store.h"
#include "store/records.h"

namespace orbitrant {

// What a deletion writes onto the pair as it is on file: the first byte of
// the creator and the active byte become 0, and the settings edited on the
// form go with it. A planet that no longer carries the creator marker is
// declined and left as it is.
ChangeVerdict applyDeletion(RecordPair& onFile, const SettingsEdits& edits);

}  // namespace orbitrant
