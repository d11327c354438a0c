#pragma once
// The revive on the screen (menu key E): its box, the revive of
// rules/revive.h, and the count line with the count taken in the revive's
// own pass.

#include <vector>

#include "console/console.h"
#include "rules/result.h"
#include "store/game_files.h"
#include "store/store_notice.h"

namespace orbitrant {

struct ReviveShown {
    Result result;
    std::vector<StoreNotice> notices;  // what the store did on its own meanwhile
};

// Revives every destroyed wanderer and says so in a box, or says why not
// (a reason too long for the box widens it); then waits for a key. The
// count line on the menu is redrawn with the revive's own count.
ReviveShown reviveWanderers(Console& console, const GameFiles& game);

}  // namespace orbitrant
