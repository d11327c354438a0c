#include "screens/location_report.h"

#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "store/planet_store.h"
#include "screens/lock_wait_line.h"
#include "screens/operation_box.h"
#include "rules/status_texts.h"
#include "rules/wanderer_listing.h"
#include "screens/box_width.h"

namespace orbitrant {

namespace {

// The count line on the menu screen and the warning row under it.
constexpr int kCountColumn = 1;
constexpr int kCountRow = 15;
constexpr int kWarningRow = 16;
// A warning never reaches the last column, so writing it never wraps.
constexpr std::size_t kWarningWidth = kScreenColumns - 1;

// The box that shows "Scanning planet data..." while the count is taken.
constexpr int kCountBoxLeft = 17;
constexpr int kCountBoxTop = 7;
constexpr int kCountBoxWidth = 35;
constexpr int kCountBoxHeight = 5;

}  // namespace

std::int16_t showWandererCount(Console& console, const GameFiles& game) {
    ScreenStack stack(console);
    ConsoleStream out(console);
    stack.push(kCountBoxLeft, kCountBoxTop, kCountBoxLeft + kCountBoxWidth, kCountBoxTop + kCountBoxHeight - 1);
    out << foreground(colours::white) << background(colours::blue);
    stack.drawBox(kCountBoxLeft, kCountBoxTop, kCountBoxWidth, kCountBoxHeight);
    out << foreground(colours::lightGreen) << moveTo(19, 9) << "Scanning planet data...";
    console.present();  // the count may wait for a lock on the files

    // A wait for the game's lock is shown under the box's line, the box
    // widened for it.
    LockWaitLine lockWaits(console, 19, 10);
    lockWaits.makingRoomWith([&](std::size_t length) {
        stack.widenBox(kCountBoxLeft, kCountBoxTop, kCountBoxHeight, kCountBoxWidth, boxWidthFor(length));
    });
    // Counting only reads: a planet file that may not be written is counted.
    PlanetStore store(game.watchedBy(lockWaits), StoreUse::read);
    const WandererCount count = countWanderers(store);
    while (stack.depth() > 0) stack.pop();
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

ReportShown writeLocationReport(Console& console, const GameFiles& game, ReportForm form) {
    ScreenStack stack(console);
    OperationBox box(stack, "Creating file: KESTRUM.RPT");
    const BoxEnd end = form == ReportForm::interactive ? BoxEnd::waitForKey : BoxEnd::noWait;

    // The report only reads the planets: a read-only planet file is reported.
    // A wait for the game's lock is shown in the box while it lasts.
    PlanetStore store(game.watchedBy(box.lockWaits()), StoreUse::read);
    const WandererReport report = writeReport(store);
    ReportShown shown;
    shown.outcome = report.result.outcome;
    shown.listed = report.rows;
    const LockWaitLine& waits = box.lockWaits();
    if (waits.longestWaitShown().count() > 0) {
        shown.lockWaitedLine = texts::lockWaitedLine(waits.longestWaitFile(), waits.longestWaitShown());
    }
    if (!report.result.isDone()) {
        box.showProblem(report.result.firstLine());
        if (form == ReportForm::unattended) {
            console.problem(report.result.outcome == Outcome::busy ? Severity::warning : Severity::error,
                            "orbitrant: " + report.result.problem);
        }
        box.endAfterProblem(end);
        return shown;
    }
    box.showDone(end);
    return shown;
}

}  // namespace orbitrant
