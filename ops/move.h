#pragma once
// The move: every wanderer to a random sector, its stocks replenished by its
// settings, destroyed wanderers recreated where their revive setting is on,
// and KESTRUM.RPT rewritten.

#include <cstdint>

// unattended 0: interactive (ends with a key wait); nonzero: for the command
// line. Returns 0 when the move and its report were done, 1 when the move
// could not run or its report could not be written (the unattended form then
// also reports one line on the error output).
std::int16_t moveWanderers(std::int16_t unattended);
