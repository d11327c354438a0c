/*
 * Checks the creator marker before touching the pair, so a declined deletion leaves both records
 * unchanged.
 */
#include "rules/deletion.h"

namespace orbitrant {

ChangeVerdict applyDeletion(RecordPair& onFile, const SettingsEdits& edits) {
    if (!carriesMarker(onFile.planet)) return ChangeVerdict::decline;
    edits.applyTo(onFile.regen);
    onFile.planet.creatorText[0] = 0;
    onFile.planet.active = 0;
    return ChangeVerdict::apply;
}

}  // namespace orbitrant
