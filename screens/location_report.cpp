#include "screens/location_report.h"

#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "store/planet_store.h"
#include "screens/operation_box.h"
#include "rules/wanderer_listing.h"

namespace orbitrant {

namespace {

// The count line on the menu screen and the warning row under it.
constexpr int kCountColumn = 1;
constexpr int kCountRow = 15;
constexpr int kWarningRow = 16;
// A warning never reaches the last column, so writing it never wraps.
constexpr std::size_t kWarningWidth = kScreenColumns - 1;

constexpr std::string_view kReportNotWritten = "Cannot write KESTRUM.RPT.";


}  // namespace

std::int16_t showWandererCount(Console& console, const GameFiles& game) {
    ScreenStack stack(console);
    ConsoleStream out(console);
    stack.push(17, 7, 52, 11);
    out << foreground(colours::white) << background(colours::blue);
    stack.drawBox(17, 7, 35, 5);
    out << foreground(colours::lightGreen) << moveTo(19, 9) << "Scanning planet data...";
    console.present();  // the count may wait for a lock on the files

    // Counting only reads: a planet file that may not be written is counted.
    PlanetStore store(game, StoreUse::read);
    const StoreResult<int> count = store.isOpen() ? countWanderers(store) : StoreResult<int>(store.openStatus());
    stack.pop();

    // Without a planet file there is no wanderer on file; when the count
    // could not be had, it is not guessed.
    const StoreStatus failure = count.status();
    std::optional<int> shown;
    if (count.ok()) {
        shown = *count;
    } else if (failure == StoreStatus::planetFileMissing) {
        shown = 0;
    }
    std::string problem;
    if (failure == StoreStatus::planetFileMissing) {
        problem = "TWPLAN.DAT was not found in " + game.directoryName() + ".";
    } else if (failure != StoreStatus::done) {
        problem = store.screenText(failure);
    }
    drawWandererCount(console, shown, problem);
    return static_cast<std::int16_t>(count.ok() ? *count : 0);
}

void drawWandererCount(Console& console, std::optional<int> count, std::string_view problem) {
    ConsoleStream out(console);
    out << foreground(colours::magenta) << background(colours::black) << moveTo(kCountColumn, kCountRow)
        << "Wanderers on file:";
    out << foreground(colours::yellow);
    if (count) {
        out << *count;
    } else {
        out << '?';
    }
    out << "     ";

    // A warning under the count says why no wanderer could be counted; once
    // the count succeeds again the row is blanked.
    std::string warning(problem);
    if (warning.size() > kWarningWidth) warning.resize(kWarningWidth);
    warning.resize(kWarningWidth, ' ');
    out << foreground(colours::lightRed) << moveTo(1, kWarningRow) << glyphs(warning);
    out << foreground(colours::yellow);
}

Outcome writeLocationReport(Console& console, const GameFiles& game, ReportForm form, std::optional<int>* wanderers) {
    ScreenStack stack(console);
    OperationBox box(stack, "Creating file: KESTRUM.RPT");
    const bool waitForKey = form == ReportForm::interactive;

    // The report only reads the planets: a read-only planet file is reported.
    PlanetStore store(game, StoreUse::read);
    const ReportResult report = store.isOpen() ? writeReport(store) : ReportResult{store.openStatus(), false, 0, {}};
    if (wanderers != nullptr && report.store == StoreStatus::done) *wanderers = report.rows;
    if (report.store != StoreStatus::done || !report.written) {
        box.showProblem(report.store != StoreStatus::done ? store.screenText(report.store)
                        : report.problem.empty()     ? std::string(kReportNotWritten)
                                                     : "Cannot write " + report.problem + ".");
        box.endAfterProblem(waitForKey);
        return report.store == StoreStatus::busy ? Outcome::busy : Outcome::failed;
    }
    box.showDone(waitForKey);
    return Outcome::done;
}

}  // namespace orbitrant
