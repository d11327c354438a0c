#pragma once
// The move on the screen: its box over the menu (or the terminal), the pass
// of ops/move_pass.h, and what it says when it cannot run or finish.

#include <string>
#include <vector>

#include "console/console.h"
#include "data/store_notice.h"
#include "ops/outcome.h"

namespace orbitrant {

enum class MoveForm {
    interactive,  // from the menu: ends with "Press a key..." and a key wait
    unattended,   // from the command line: no key wait, and a failure is also
                  // one line on the error output
};

// What the move did.
struct MoveSummary {
    Outcome outcome = Outcome::done;
    int moved = 0;      // wanderers moved, the recreated ones included
    int recreated = 0;  // destroyed wanderers recreated
    std::vector<StoreNotice> notices;  // what the store did on its own
};

MoveSummary moveWanderers(Console& console, MoveForm form);

// The line that says what a move that was done did, such as "Moved 12
// wanderers, 3 of them recreated; KESTRUM.RPT written."
std::string summaryLine(const MoveSummary& summary);

}  // namespace orbitrant
