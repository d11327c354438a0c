#pragma once
// The move on the screen: its box over the menu (or the terminal), the pass
// of rules/move_pass.h, and what it says when it cannot run or finish.

#include <string>
#include <vector>

#include "console/console.h"
#include "store/store_notice.h"
#include "rules/outcome.h"
#include "store/game_files.h"

namespace orbitrant {

enum class MoveForm {
    interactive,  // from the menu: ends with "Press a key..." and a key wait
    unattended,   // from the command line: no key wait, and a failure is also
                  // one line on the error output
};

// What the move did.
struct MoveSummary {
    Outcome outcome = Outcome::done;
    bool passDone = false;      // every wanderer was moved (the report aside)
    int moved = 0;              // wanderers moved, the recreated ones included
    int recreated = 0;          // destroyed wanderers recreated
    bool reportWritten = false;  // KESTRUM.RPT written
    // What the store did on its own meanwhile (a rebuilt ZORVELIX.DAT).
    std::vector<StoreNotice> notices;
};

MoveSummary moveWanderers(Console& console, const GameFiles& game, MoveForm form);

// The line that says what a move whose pass was done did, such as "Moved 12
// wanderers, 3 of them recreated; KESTRUM.RPT written." (or "...; KESTRUM.RPT
// not written." when the report failed).
std::string summaryLine(const MoveSummary& summary);

}  // namespace orbitrant
