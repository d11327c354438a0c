#pragma once
// The move on the screen: its box over the menu (or the terminal), the pass
// of rules/move_pass.h, and what it says when it cannot run or finish.

#include <string>

#include "console/console.h"
#include "rules/move_pass.h"
#include "rules/random.h"
#include "rules/result.h"
#include "store/game_files.h"

namespace orbitrant {

enum class MoveForm {
    interactive,  // from the menu: ends with "Press a key..." and a key wait
    unattended,   // from the command line: no key wait, and a failure is also
                  // one line on the error output
};

// What the move did (summaryLine() says it in a line, its notices what the
// store did on its own meanwhile) and, when it waited long enough for the
// game's lock that the wait was shown, a line that says so for the log
// (empty otherwise).
struct MoveSummary : MoveTally {
    std::string lockWaitedLine;
};

// New sectors are drawn from `random`.
MoveSummary moveWanderers(Console& console, const GameFiles& game, Random& random, MoveForm form);

}  // namespace orbitrant
