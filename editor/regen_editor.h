#pragma once
// The regeneration editor: the default settings (record 0) or the settings of
// each existing wanderer in turn, with deletion of a wanderer.

#include <cstdint>

#include "console/screen_stack.h"
#include "data/planet_store.h"

class RegenEditor {
public:
    RegenEditor() = default;  // the store opens both data files
    ~RegenEditor() = default;  // store closed, then the screen put back
    RegenEditor(const RegenEditor&) = delete;
    RegenEditor& operator=(const RegenEditor&) = delete;

    // Mode 1 steps through the wanderers; any other mode edits the defaults.
    // 1 when the form was shown and left, 0 when mode 1 found no wanderer.
    std::int16_t editRegeneration(std::int16_t mode);

private:
    ScreenStack screenStack_;
    PlanetStore store_;
};
