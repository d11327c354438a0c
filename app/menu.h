#pragma once
// The main menu: its screen, its key loop and the revive action (key E).

// True when the command line asks for the unattended move: exactly one
// argument equal to MOVE, letters compared without regard to case.
bool isMoveCommand(int argc, const char* const* argv);

// Draws the menu screen over the whole screen, the wanderer count included.
void drawMenuScreen();

// Reads menu keys and runs their actions until ESC.
void runMenuLoop();

// Key E: revives every destroyed wanderer and says so in a box.
void reviveWanderers();
