#include "screens/move_screen.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "console/console.h"
#include "console/screen_stack.h"
#include "platform/file_access.h"
#include "store/planet_store.h"
#include "store/game_config.h"
#include "store/records.h"
#include "rules/move_pass.h"
#include "screens/operation_box.h"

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

// Why the move could not run or did not finish, for the error output: the
// file and the reason, then what became of the wanderers.
std::string problemLine(const PlanetStore& store, StoreStatus status) {
    switch (status) {
    case StoreStatus::busy:
        return "the game files are busy (TWPLAN.DAT is locked); no wanderer was moved; try again later";
    case StoreStatus::slotGone:
        return "TWPLAN.DAT was shortened during the move; not every wanderer was moved";
    case StoreStatus::writeFailed:
        return store.explain(status) + "; not every wanderer was moved";
    case StoreStatus::planetFileReplaced:
        return "TWPLAN.DAT was replaced by another file during the move; the wanderers were moved in the file "
               "it replaced, not in the one now under the name";
    default:
        return store.explain(status) + "; no wanderer was moved";
    }
}

Outcome failedWith(StoreStatus status) { return status == StoreStatus::busy ? Outcome::busy : Outcome::failed; }

}  // namespace

std::string summaryLine(const MoveSummary& summary) {
    return "Moved " + std::to_string(summary.moved) + (summary.moved == 1 ? " wanderer, " : " wanderers, ") +
           std::to_string(summary.recreated) + " of them recreated; KESTRUM.RPT " +
           (summary.reportWritten ? "written." : "not written.");
}

MoveSummary moveWanderers(Console& console, const GameFiles& game, MoveForm form) {
    const bool fromCommandLine = form == MoveForm::unattended;
    // Declared first, so that the store is closed before the screen comes back.
    ScreenStack stack(console);
    OperationBox box(stack, "Moving wanderers...");
    const auto fail = [&](std::string_view boxText, const std::string& problem, Outcome outcome) {
        showProblem(console, box, boxText, problem, fromCommandLine,
                    outcome == Outcome::busy ? Severity::warning : Severity::error);
        box.endAfterProblem(!fromCommandLine);
        MoveSummary failed;
        failed.outcome = outcome;
        return failed;
    };

    // A directory without a planet file is no game directory: said first,
    // before anything else is looked at.
    const std::string planetName = resolveFileName(game.access(), "TWPLAN.DAT");
    if (!game.access().statusOf(planetName) && errno == ENOENT) {
        const std::string& directory = game.directoryName();
        return fail("No TWPLAN.DAT in " + directory + ".",
                    directory + ": no TWPLAN.DAT in this directory; no wanderer was moved", Outcome::failed);
    }

    std::string sectorProblem;
    const std::optional<std::int16_t> sectorCount = readSectorCount(game, &sectorProblem);
    if (!sectorCount) {
        return fail("No sector count in TWCFIG.DAT.",
                    sectorProblem + "; cannot read the sector count; no wanderer was moved", Outcome::failed);
    }
    if (*sectorCount < 1) {
        return fail("Bad sector count in TWCFIG.DAT.",
                    "TWCFIG.DAT: gives a sector count of " + std::to_string(*sectorCount) +
                        "; no wanderer was moved",
                    Outcome::failed);
    }

    PlanetStore store(game);
    const MoveResult result =
        store.isOpen() ? moveAllWanderers(store, *sectorCount) : MoveResult{store.openStatus(), 0, 0, false, {}};
    std::vector<StoreNotice> notices = store.takeNotices();
    if (result.store != StoreStatus::done) {
        const std::string boxText = result.store == StoreStatus::writeFailed ? "Could not save the planet data."
                                    : result.store == StoreStatus::slotGone  ? std::string(describe(result.store))
                                                                             : store.screenText(result.store);
        MoveSummary failed = fail(boxText, problemLine(store, result.store), failedWith(result.store));
        failed.notices = std::move(notices);
        return failed;
    }

    // The report was written within the move; its box shows over the move's.
    {
        ScreenStack reportStack(console);
        OperationBox reportBox(reportStack, "Creating file: KESTRUM.RPT");
    }
    MoveSummary summary{result.reportWritten ? Outcome::done : Outcome::failed,
                        true,
                        result.moved,
                        result.recreated,
                        result.reportWritten,
                        std::move(notices)};
    if (!result.reportWritten) {
        const std::string why = result.reportProblem.empty() ? "KESTRUM.RPT: not written" : result.reportProblem;
        showProblem(console, box, "Cannot write " + why + ".", why + "; the wanderers were moved", fromCommandLine);
        box.endAfterProblem(!fromCommandLine);
        return summary;
    }
    box.showDone(!fromCommandLine);
    return summary;
}

}  // namespace orbitrant
