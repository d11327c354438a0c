#pragma once
// The move itself: one pass over the planet file under the exclusive lock of
// the whole file, in which every wanderer that exists (or that its settings
// recreate) gets a random sector and its stocks replenished, and the
// location report is rewritten with the new sectors.

#include <cstdint>
#include <string>

#include "rules/random.h"
#include "rules/result.h"
#include "store/game_files.h"
#include "store/planet_store.h"

namespace orbitrant {

// What a move must have before it starts: TWPLAN.DAT in the game directory,
// and a sector count of at least 1 in TWCFIG.DAT. done with the sector
// count, or failed saying why (the directory without a planet file first,
// before anything else is looked at).
struct MoveStart {
    Result result;
    std::int16_t sectorCount = 0;
};
MoveStart prepareMove(const GameFiles& game);

// How the move went: done; failed or busy when the pass could not run or did
// not finish (the store's reason, in the move's words); failed too when
// every wanderer was moved but the report was not written.
struct MoveTally {
    Result result;
    bool passDone = false;       // every wanderer was moved (the report aside)
    int moved = 0;               // wanderers moved, the recreated ones included
    int recreated = 0;           // destroyed wanderers recreated
    bool reportWritten = false;  // KESTRUM.RPT replaced
};

// `sectorCount` is at least 1. Each wanderer's values are computed from what
// is on file under the lock, and only the fields that the move sets are
// written. A store that did not open moves nothing and says why.
MoveTally moveAllWanderers(PlanetStore& store, std::int16_t sectorCount, Random& random);

// The line that says what a move whose pass was done did, such as "Moved 12
// wanderers, 3 of them recreated; KESTRUM.RPT written." (or "...; KESTRUM.RPT
// not written." when the report failed).
std::string summaryLine(const MoveTally& run);

}  // namespace orbitrant
