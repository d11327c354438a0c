#pragma once
// The wanderer count on the menu screen and the location report KESTRUM.RPT.

#include <cstdint>

// Counts the existing wanderers behind a "Scanning planet data..." box and
// writes "Wanderers on file:" and the count at (1,15). Returns the count.
std::int16_t showWandererCount();

// Writes KESTRUM.RPT, one row per existing wanderer with its sector. The
// interactive form (silent 0) ends with "Press a key..." and a key wait; the
// silent form (nonzero) does not wait. Returns 1 when the report was written,
// 0 when it could not be (the box then says why; the interactive form waits
// for a key).
int writeLocationReport(std::int16_t silent);
