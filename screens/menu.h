#pragma once
// The main menu: its screen, its key loop and the revive action (key E).

#include "console/console.h"
#include "store/game_files.h"

namespace orbitrant {

// Draws the menu screen over the whole screen, the wanderer count included.
void drawMenuScreen(Console& console, const GameFiles& game);

// Reads menu keys and runs their actions until ESC.
void runMenuLoop(Console& console, const GameFiles& game);

// Key E: revives every destroyed wanderer and says so in a box; the count
// on the menu is the one taken in the revive's own pass.
void reviveWanderers(Console& console, const GameFiles& game);

}  // namespace orbitrant
