#pragma once
// The move: every wanderer to a random sector, its stocks replenished by its
// settings, destroyed wanderers recreated where their revive setting is on,
// and KESTRUM.RPT rewritten.

#include <cstdint>

enum class MoveOutcome {
    done,    // the wanderers moved and the report written
    failed,  // the move could not run or its report could not be written
    busy,    // the game files stayed locked: nothing was changed; try again later
};

// unattended 0: interactive (ends with a key wait); nonzero: for the command
// line, which also reports a failure in one line on the error output.
MoveOutcome moveWanderers(std::int16_t unattended);
