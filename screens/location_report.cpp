#include "screens/location_report.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_stream.h"
#include "console/screen_stack.h"
#include "console/text_rows.h"
#include "store/planet_store.h"
#include "screens/lock_wait_line.h"
#include "screens/operation_box.h"
#include "rules/status_texts.h"
#include "rules/wanderer_listing.h"
#include "screens/box_width.h"

namespace orbitrant {

namespace {

// The count line on the menu screen and the warning under it: from row 16,
// row 17 kept for it (the rows below are the menu's notices', which follow a
// longer warning), as far as the last row that every terminal shows.
constexpr int kCountColumn = 1;
constexpr int kCountRow = 15;
constexpr int kWarningRow = 16;
constexpr int kWarningOwnRows = 2;
constexpr int kLastWarningRow = kScreenRows - 1;
// A warning never reaches the last column, so writing it never wraps.
constexpr std::size_t kWarningWidth = kScreenColumns - 1;

// The box that shows "Scanning planet data..." while the count is taken.
constexpr int kCountBoxLeft = 17;
constexpr int kCountBoxTop = 7;
constexpr int kCountBoxWidth = 35;
constexpr int kCountBoxHeight = 5;

}  // namespace

CountShown showWandererCount(Console& console, const GameFiles& game) {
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
    CountShown shown;
    shown.firstRowBelow = drawWandererCount(console, count.shown, count.result.firstLine());
    shown.count = static_cast<std::int16_t>(count.result.isDone() && count.shown ? *count.shown : 0);
    return shown;
}

int drawWandererCount(Console& console, std::optional<int> count, std::string_view problem) {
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

    // A warning under the count says why no wanderer could be counted, on
    // as many rows as it needs; once the count succeeds again its own rows
    // are blanked (the menu blanks the rows of its notices before each
    // action).
    std::vector<std::string> rows;
    if (!problem.empty()) rows = wrappedRows(problem, kWarningWidth);
    rows.resize(std::min(rows.size(), static_cast<std::size_t>(kLastWarningRow - kWarningRow + 1)));
    const int used = static_cast<int>(rows.size());
    rows.resize(static_cast<std::size_t>(std::max(used, kWarningOwnRows)));
    out << foreground(colours::lightRed);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].resize(kWarningWidth, ' ');
        out << moveTo(1, kWarningRow + static_cast<int>(i)) << glyphs(rows[i]);
    }
    out << foreground(colours::yellow);
    return kWarningRow + used;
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
