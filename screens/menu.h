#pragma once
// The main menu: its screen and its key loop.

#include "console/console.h"
#include "rules/random.h"
#include "store/game_files.h"

namespace orbitrant {

// Where the menu screen's notices begin: under the count and its warning,
// which stay on the screen while an action runs.
struct MenuShown {
    int firstNoticeRow = 18;
};

// Draws the menu screen over the whole screen, the wanderer count included.
MenuShown drawMenuScreen(Console& console, const GameFiles& game);

// Reads menu keys and runs their actions until ESC, from the screen that
// drawMenuScreen drew; new wanderers and sectors are drawn from `random`.
void runMenuLoop(Console& console, const GameFiles& game, Random& random, MenuShown shown);

}  // namespace orbitrant
