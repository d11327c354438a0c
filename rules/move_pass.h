#pragma once
// The move itself: one pass over the planet file under the exclusive lock of
// the whole file, in which every wanderer that exists (or that its settings
// recreate) gets a random sector and its stocks replenished, and the
// location report is rewritten with the new sectors.

#include <string>
#include <vector>

#include "rules/random.h"
#include "rules/result.h"
#include "store/game_files.h"
#include "store/store_notice.h"

namespace orbitrant {

// How the move went: done; failed when it could not run (no TWPLAN.DAT in
// the directory, said first; no sector count of at least 1 in TWCFIG.DAT);
// failed or busy when the pass could not run or did not finish (the store's
// reason, in the move's words); failed too when every wanderer was moved
// but the report was not written.
struct MoveTally {
    Result result;
    bool passDone = false;       // every wanderer was moved (the report aside)
    int moved = 0;               // wanderers moved, the recreated ones included
    int recreated = 0;           // destroyed wanderers recreated
    bool reportWritten = false;  // KESTRUM.RPT replaced
    // What the store did on its own meanwhile (a rebuilt ZORVELIX.DAT,
    // records repaired), for the operator.
    std::vector<StoreNotice> notices;
};

// Runs the move in the game directory of `game` (its lock waits told as
// `game` says), drawing new sectors from `random`. Each wanderer's values are
// computed from what is on file under the lock, and only the fields that the
// move sets are written; the report follows under the same lock, once the
// moves are in the file.
MoveTally moveAllWanderers(const GameFiles& game, Random& random);

// The line that says what a move whose pass was done did, such as "Moved 12
// wanderers, 3 of them recreated; KESTRUM.RPT written." (or "...; KESTRUM.RPT
// not written." when the report failed).
std::string summaryLine(const MoveTally& run);

}  // namespace orbitrant
