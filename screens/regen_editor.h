#pragma once
// The regeneration editor: the default settings (record 0) or the settings of
// each existing wanderer in turn, with deletion of a wanderer.

#include <vector>

#include "console/console.h"
#include "console/screen_stack.h"
#include "screens/lock_wait_line.h"
#include "store/planet_store.h"
#include "rules/result.h"
#include "rules/settings_fields.h"  // EditorMode: menu key D is perWanderer, key C defaults

namespace orbitrant {

class RegenEditor {
public:
    // The store opens both data files; the form is drawn on `console`, and
    // a wait for the game's lock is shown on the form's message row.
    RegenEditor(Console& console, const GameFiles& game);
    ~RegenEditor() = default;  // store closed, then the screen put back
    RegenEditor(const RegenEditor&) = delete;
    RegenEditor& operator=(const RegenEditor&) = delete;

    // done when the form was shown and left, nothingToDo when the form of
    // the wanderers found none.
    Outcome editRegeneration(EditorMode mode);

    // What the store did on its own (a rebuilt ZORVELIX.DAT), for the menu.
    std::vector<StoreNotice> takeNotices() { return store_.takeNotices(); }

private:
    ScreenStack screenStack_;
    LockWaitLine lockWaits_;
    PlanetStore store_;
};

}  // namespace orbitrant
