#pragma once
// The exit statuses of the program.

#include "ops/move.h"

// 0: done.
inline constexpr int kExitDone = 0;
// 1: the unattended move could not run or its report could not be written
// (or the menu had no terminal).
inline constexpr int kExitFailed = 1;
// 75 (EX_TEMPFAIL): the game files stayed locked by another program; nothing
// was changed, and a later run may succeed.
inline constexpr int kExitBusy = 75;

int exitStatusOf(MoveOutcome outcome);
