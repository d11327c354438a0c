#pragma once
// The main menu: its screen and its key loop.

#include "console/console.h"
#include "rules/random.h"
#include "store/game_files.h"

namespace orbitrant {

// Draws the menu screen over the whole screen, the wanderer count included.
void drawMenuScreen(Console& console, const GameFiles& game);

// Reads menu keys and runs their actions until ESC; new wanderers and
// sectors are drawn from `random`.
void runMenuLoop(Console& console, const GameFiles& game, Random& random);

}  // namespace orbitrant
