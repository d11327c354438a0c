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
    const WandererCount count = countWanderers(store);
    stack.pop();
    drawWandererCount(console, count.shown, count.result.firstLine());
    return static_cast<std::int16_t>(count.result.isDone() && count.shown ? *count.shown : 0);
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

Outcome writeLocationReport(Console& console, const GameFiles& game, ReportForm form) {
    ScreenStack stack(console);
    OperationBox box(stack, "Creating file: KESTRUM.RPT");
    const BoxEnd end = form == ReportForm::interactive ? BoxEnd::waitForKey : BoxEnd::noWait;

    // The report only reads the planets: a read-only planet file is reported.
    PlanetStore store(game, StoreUse::read);
    const WandererReport report = writeReport(store);
    if (!report.result.isDone()) {
        box.showProblem(report.result.firstLine());
        box.endAfterProblem(end);
        return report.result.outcome;
    }
    box.showDone(end);
    return Outcome::done;
}

}  // namespace orbitrant
