/*
 * Runs the move of all wanderers and turns each way it can end into a box text, an Outcome and,
 * when unattended, a line on the error output. The sector count is checked before the planet store
 * is opened, then the store's status, and last whether the report was written. Each failure shows
 * its problem, ends the box and returns at once. The unattended form does not wait for a key.
 */
#include "ops/move.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_stack.h"
#include "data/planet_store.h"
#include "data/records.h"
#include "ops/move_pass.h"
#include "ops/operation_box.h"

namespace orbitrant {

namespace {

// A problem in the move's box and, for the command line, on the error output:
// an error, or a warning when the files were busy (a later run may do it).
void showProblem(Console& console, OperationBox& box, std::string_view boxText, std::string_view problemLine,
                 bool unattended, Severity severity = Severity::error) {
    box.showProblem(boxText);
    if (unattended) {
        console.problem(severity, std::string("orbitrant: ") + std::string(problemLine));
    }
}

// Why the move could not run or did not finish, for the error output.
std::string problemLine(StoreStatus status) {
    // Each text says how far the move got: a shortened file may leave some wanderers moved, and a
    // failed write makes no claim about it. The default appends a sentence, so it relies on
    // describe() giving a complete one.
    switch (status) {
    case StoreStatus::busy:
        return "the game files are busy (TWPLAN.DAT is locked); no wanderer was moved; try again later";
    case StoreStatus::slotGone:
        return "TWPLAN.DAT was shortened during the move; not every wanderer was moved";
    case StoreStatus::writeFailed:
        return "could not write TWPLAN.DAT and ZORVELIX.DAT";
    case StoreStatus::readFailed:
        return "could not read TWPLAN.DAT and ZORVELIX.DAT; no wanderer was moved";
    default:
        return std::string(describe(status)) + " No wanderer was moved.";
    }
}

// Keeps busy apart from other failures, so that the caller can tell a move worth retrying; the
// counts keep their defaults.
MoveSummary failedWith(StoreStatus status) {
    return MoveSummary{status == StoreStatus::busy ? Outcome::busy : Outcome::failed};
}

}  // namespace

// Only 1 takes the singular: "Moved 1 wanderer, 0 of them recreated", but "Moved 0 wanderers". The
// text states that the report was written, so it fits only a summary whose outcome is done.
std::string summaryLine(const MoveSummary& summary) {
    return "Moved " + std::to_string(summary.moved) + (summary.moved == 1 ? " wanderer, " : " wanderers, ") +
           std::to_string(summary.recreated) + " of them recreated; KESTRUM.RPT written.";
}

MoveSummary moveWanderers(Console& console, MoveForm form) {
    const bool fromCommandLine = form == MoveForm::unattended;
    // Declared first, so that the store is closed before the screen comes back.
    ScreenStack stack(console);
    OperationBox box(stack, "Moving wanderers...");

    const std::optional<std::int16_t> sectorCount = readSectorCount();
    if (!sectorCount) {
        showProblem(console, box, "No sector count in TWCFIG.DAT.",
                    "cannot read the sector count from TWCFIG.DAT; no wanderer was moved", fromCommandLine);
        box.endAfterProblem(!fromCommandLine);
        return MoveSummary{Outcome::failed};
    }
    // A count that was read can still be zero or negative, which leaves no sector to move to.
    if (*sectorCount < 1) {
        showProblem(console, box, "Bad sector count in TWCFIG.DAT.",
                    "TWCFIG.DAT gives a sector count of " + std::to_string(*sectorCount) +
                        "; no wanderer was moved",
                    fromCommandLine);
        box.endAfterProblem(!fromCommandLine);
        return MoveSummary{Outcome::failed};
    }

    PlanetStore store;
    // A store that did not open passes its status on as the result, so both kinds of failure share
    // the branch below.
    const MoveResult result =
        store.isOpen() ? moveAllWanderers(store, *sectorCount) : MoveResult{store.openStatus()};
    if (result.store != StoreStatus::done) {
        const std::string_view boxText =
            result.store == StoreStatus::writeFailed ? "Could not save the planet data." : describe(result.store);
        showProblem(console, box, boxText, problemLine(result.store), fromCommandLine,
                    result.store == StoreStatus::busy ? Severity::warning : Severity::error);
        box.endAfterProblem(!fromCommandLine);
        return failedWith(result.store);
    }

    // The report was written within the move; its box shows over the move's.
    {
        // The inner scope takes the report's box down again before the move's own box shows its
        // last line.
        ScreenStack reportStack(console);
        OperationBox reportBox(reportStack, "Creating file: KESTRUM.RPT");
    }
    // The counts are kept even when the report failed: the store's status is done by now, so a
    // failed outcome can come with wanderers moved.
    const MoveSummary summary{result.reportWritten ? Outcome::done : Outcome::failed, result.moved,
                              result.recreated};
    if (!result.reportWritten) {
        showProblem(console, box, "Cannot write KESTRUM.RPT.", "could not write KESTRUM.RPT", fromCommandLine);
        box.endAfterProblem(!fromCommandLine);
        return summary;
    }
    box.showDone(!fromCommandLine);
    return summary;
}

}  // namespace orbitrant
