#include "ops/location_report.h"

#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "data/planet_store.h"
#include "ops/operation_box.h"
#include "ops/wanderer_listing.h"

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

std::int16_t showWandererCount(Console& console) {
    ScreenStack stack(console);
    ConsoleStream out(console);
    stack.push(17, 7, 52, 11);
    out << foreground(colours::white) << background(colours::blue);
    stack.drawBox(17, 7, 35, 5);
    out << foreground(colours::lightGreen) << moveTo(19, 9) << "Scanning planet data...";
    console.present();  // the count may wait for a lock on the files

    PlanetStore store;
    const StoreResult<int> count = store.isOpen() ? countWanderers(store) : StoreResult<int>(store.openStatus());
    stack.pop();

    // Without a planet file there is no wanderer on file; when the count
    // could not be had, it is not guessed.
    const StoreStatus failure = count.status();
    out << foreground(colours::magenta) << background(colours::black) << moveTo(kCountColumn, kCountRow)
        << "Wanderers on file:";
    out << foreground(colours::yellow);
    if (count.ok()) {
        out << *count;
    } else if (failure == StoreStatus::planetFileMissing) {
        out << 0;
    } else {
        out << '?';
    }
    out << "     ";

    // A warning under the count says why no wanderer could be counted; once
    // the count succeeds again the row is blanked.
    std::string warning;
    if (failure == StoreStatus::planetFileMissing) {
        warning = "TWPLAN.DAT was not found in this directory.";
    } else if (failure != StoreStatus::done) {
        warning = describe(failure);
    }
    if (warning.size() > kWarningWidth) warning.resize(kWarningWidth);
    warning.resize(kWarningWidth, ' ');
    out << foreground(colours::lightRed) << moveTo(1, kWarningRow) << warning;
    out << foreground(colours::yellow);
    return static_cast<std::int16_t>(count.ok() ? *count : 0);
}

Outcome writeLocationReport(Console& console, ReportForm form) {
    ScreenStack stack(console);
    OperationBox box(stack, "Creating file: KESTRUM.RPT");
    const bool waitForKey = form == ReportForm::interactive;

    PlanetStore store;
    const ReportResult report = store.isOpen() ? writeReport(store) : ReportResult{store.openStatus()};
    if (report.store != StoreStatus::done || !report.written) {
        box.showProblem(report.store != StoreStatus::done ? describe(report.store) : kReportNotWritten);
        box.endAfterProblem(waitForKey);
        return report.store == StoreStatus::busy ? Outcome::busy : Outcome::failed;
    }
    box.showDone(waitForKey);
    return Outcome::done;
}

}  // namespace orbitrant
