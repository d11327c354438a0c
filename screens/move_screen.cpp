#include "screens/move_screen.h"

#include <string>
#include <utility>

#include "console/console.h"
#include "console/screen_stack.h"
#include "rules/status_texts.h"
#include "screens/operation_box.h"

namespace orbitrant {

namespace {

// A problem in the move's box and, for the command line, on the error output:
// an error, or a warning when the files were busy (a later run may do it).
// The box ends with a key wait only from the menu.
void showProblem(Console& console, OperationBox& box, const Result& result, MoveForm form) {
    box.showProblem(result.lines);
    if (form == MoveForm::unattended) {
        console.problem(result.outcome == Outcome::busy ? Severity::warning : Severity::error,
                        "orbitrant: " + result.problem);
    }
    box.endAfterProblem(form == MoveForm::interactive ? BoxEnd::waitForKey : BoxEnd::noWait);
}

}  // namespace

MoveSummary moveWanderers(Console& console, const GameFiles& game, Random& random, MoveForm form) {
    ScreenStack stack(console);
    OperationBox box(stack, "Moving wanderers...");
    MoveSummary summary;

    // A wait for the game's lock is shown in the box while it lasts.
    static_cast<MoveTally&>(summary) = moveAllWanderers(game.watchedBy(box.lockWaits()), random);
    const LockWaitLine& waits = box.lockWaits();
    if (waits.longestWaitShown().count() > 0) {
        summary.lockWaitedLine = texts::lockWaitedLine(waits.longestWaitFile(), waits.longestWaitShown());
    }
    if (!summary.passDone) {
        showProblem(console, box, summary.result, form);
        return summary;
    }

    // The report was written within the move; its box shows over the move's,
    // as wide as the move's.
    {
        ScreenStack reportStack(console);
        OperationBox reportBox(reportStack, "Creating file: KESTRUM.RPT", box.width());
    }
    if (!summary.reportWritten) {
        showProblem(console, box, summary.result, form);
        return summary;
    }
    box.showDone(form == MoveForm::interactive ? BoxEnd::waitForKey : BoxEnd::noWait);
    return summary;
}

}  // namespace orbitrant
