#include "screens/menu.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen_stack.h"
#include "console/text_rows.h"
#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "store/record_journal.h"
#include "store/store_notice.h"
#include "screens/regen_editor.h"
#include "screens/location_report.h"
#include "screens/move_screen.h"
#include "screens/revive_screen.h"
#include "screens/wanderer_creator.h"

namespace orbitrant {

namespace {

#ifndef ORBITRANT_VERSION
#error "ORBITRANT_VERSION must be defined by the build"
#endif

// The version is the project's, as --version says it.
constexpr std::string_view kTitle = "Orbitrant v" ORBITRANT_VERSION " -- For Version 2 of TW";
constexpr std::string_view kBanner = "Wandering Planet Maintenance";

constexpr std::string_view kItemLabels[] = {
    ") Create a Wanderer",
    ") Create Multiple Wanderers",
    ") Edit Default Regeneration Stats",
    ") Edit Regeneration Stats",
    ") Revive Wanderers",
    ") Move Wanderers",
    ") Location Report",
};
constexpr int kFirstItemRow = 4;
constexpr int kPromptRow = 13;
constexpr int kKeyColumn = 24;  // just right of the prompt
// What the store did on its own is said from this row (or under a longer
// warning of the count) down to the last row that every terminal shows (24),
// each notice on as many rows as it needs.
constexpr int kFirstNoticeRow = 18;
constexpr int kLastNoticeRow = kScreenRows - 1;
constexpr std::size_t kNoticeWidth = kScreenColumns - 1;

void resetWindow(Console& console) { console.setWindow(1, 1, kScreenColumns, kScreenRows); }

// What an action did, as far as the menu cares: what the store did on its
// own meanwhile. Whatever the action said of itself was said in its box.
struct ActionResult {
    std::vector<StoreNotice> notices;
};

// Keys A and B. The creator's store is destroyed before its screen stack, and
// the window is reset before the stack puts its rectangles back.
ActionResult createWanderers(Console& console, const GameFiles& game, Random& random, CreationMode mode) {
    std::unique_ptr<WandererCreator> creator(new (std::nothrow) WandererCreator(console, game, random));
    if (!creator) return {};
    ActionResult result;
    creator->createWanderer(mode);
    result.notices = creator->takeNotices();
    resetWindow(console);
    creator.reset();
    return result;
}

// Keys C and D.
ActionResult runRegenEditor(Console& console, const GameFiles& game, EditorMode mode) {
    std::unique_ptr<RegenEditor> editor(new (std::nothrow) RegenEditor(console, game));
    if (!editor) return {};
    ActionResult result;
    editor->editRegeneration(mode);
    result.notices = editor->takeNotices();
    resetWindow(console);
    editor.reset();
    return result;
}

// Where the notices begin under a count whose warning ends above `firstRowBelow`.
int firstNoticeRow(int firstRowBelow) { return std::max(firstRowBelow, kFirstNoticeRow); }

// The notices' rows blank again, from `firstRow`, in the colours of the
// menu's blank screen; the count's warning above them stays.
void clearNotices(Console& console, int firstRow) {
    ConsoleStream out(console);
    out << foreground(colours::lightBlue) << background(colours::black);
    for (int row = firstRow; row <= kLastNoticeRow; ++row) {
        out << moveTo(1, row) << std::string(kNoticeWidth, ' ');
    }
}

// Every notice, whatever its kind, in white under the count, each whole on
// as many rows as it needs, from row 18 or from `firstRow` under a longer
// warning of the count; they stay until the next action. What the store did
// on its own comes first, then the journals left for the operator (as many
// as there may be). When not all of them fit, the last row says how many
// more there are and where they are all listed.
void showNotices(Console& console, std::vector<StoreNotice> notices, int firstRow) {
    if (notices.empty() || firstRow > kLastNoticeRow) return;
    std::stable_partition(notices.begin(), notices.end(),
                          [](const StoreNotice& notice) { return notice.kind != NoticeKind::journalLeft; });
    std::vector<std::vector<std::string>> rows;
    std::size_t rowsNeeded = 0;
    for (const StoreNotice& notice : notices) {
        rows.push_back(wrappedRows(notice.text, kNoticeWidth));
        rowsNeeded += rows.back().size();
    }
    const auto rowsFree = static_cast<std::size_t>(kLastNoticeRow - firstRow + 1);
    std::size_t shown = notices.size();
    if (rowsNeeded > rowsFree) {
        // Whole notices only, and a row left for the line that says the rest.
        std::size_t used = 0;
        for (shown = 0; shown < notices.size() && used + rows[shown].size() <= rowsFree - 1; ++shown) {
            used += rows[shown].size();
        }
    }
    ConsoleStream out(console);
    out << foreground(colours::white) << background(colours::black);
    int row = firstRow;
    for (std::size_t i = 0; i < shown; ++i) {
        for (const std::string& line : rows[i]) out << moveTo(1, row++) << glyphs(line);
    }
    if (shown < notices.size()) {
        const bool journals = std::all_of(notices.begin() + static_cast<std::ptrdiff_t>(shown), notices.end(),
                                          [](const StoreNotice& notice) { return notice.kind == NoticeKind::journalLeft; });
        const std::string more = texts::moreNoticesLine(notices.size() - shown, journals);
        out << moveTo(1, row) << glyphs(std::string_view(more).substr(0, kNoticeWidth));
    }
}

ActionResult moveNow(Console& console, const GameFiles& game, Random& random) {
    MoveSummary summary = moveWanderers(console, game, random, MoveForm::interactive);
    resetWindow(console);
    return ActionResult{std::move(summary.notices)};
}

ActionResult reportNow(Console& console, const GameFiles& game) {
    writeLocationReport(console, game, ReportForm::interactive);
    resetWindow(console);
    return {};
}

// Key E. The revive shows the count of its own pass in its box; the menu
// reads it again once the box is gone.
ActionResult reviveAndCount(Console& console, const GameFiles& game) {
    ReviveShown shown = reviveWanderers(console, game);
    return ActionResult{std::move(shown.notices)};
}

ActionResult runAction(Console& console, const GameFiles& game, Random& random, int key) {
    switch (key) {
        case 'A':
            return createWanderers(console, game, random, CreationMode::one);
        case 'B':
            return createWanderers(console, game, random, CreationMode::batch);
        case 'C':
            return runRegenEditor(console, game, EditorMode::defaults);
        case 'D':
            return runRegenEditor(console, game, EditorMode::perWanderer);
        case 'E':
            return reviveAndCount(console, game);
        case 'F':
            return moveNow(console, game, random);
        default:
            return reportNow(console, game);
    }
}

// A run killed while it wrote records leaves its journal behind. Before the
// menu reads anything, a store that may change the files completes what that
// run left half written (when the files are not busy; otherwise the first
// action that changes them does), and says so.
std::vector<StoreNotice> repairLeftByKilledRuns(const GameFiles& game) {
    if (journalsLeft(game.access()).empty()) return {};
    PlanetStore store(game);
    return store.takeNotices();
}

}  // namespace

MenuShown drawMenuScreen(Console& console, const GameFiles& game) {
    const std::vector<StoreNotice> notices = repairLeftByKilledRuns(game);
    ConsoleStream out(console);
    out << foreground(colours::lightBlue) << background(colours::black) << clearWindow;
    out << moveTo(18, 1) << kTitle;
    out << moveTo(24, 2) << kBanner;
    out << foreground(colours::yellow);
    for (int i = 0; i < 7; ++i) out << moveTo(5, kFirstItemRow + i) << static_cast<char>('A' + i);
    out << foreground(colours::magenta);
    for (int i = 0; i < 7; ++i) out << moveTo(6, kFirstItemRow + i) << kItemLabels[i];
    const CountShown count = showWandererCount(console, game);
    MenuShown shown;
    shown.firstNoticeRow = firstNoticeRow(count.firstRowBelow);
    showNotices(console, notices, shown.firstNoticeRow);
    out << foreground(colours::magenta) << moveTo(1, kPromptRow) << "Select ([ESC] to Exit):";
    return shown;
}

void runMenuLoop(Console& console, const GameFiles& game, Random& random, MenuShown shown) {
    for (;;) {
        console.moveCursor(kKeyColumn, kPromptRow);
        const Key key = upperCase(readKey(console));
        if (key == keys::escape) return;
        if (key.isExtended()) continue;  // no extended key is a menu key
        const int code = key.character();
        if (code < 'A' || code > 'G') continue;
        // What the last action's store did on its own stays until this one.
        clearNotices(console, shown.firstNoticeRow);
        const ActionResult result = runAction(console, game, random, code);
        // Read once the action's box is gone (the game may have changed the
        // planets while it waited for its key), with a lock wait of its own.
        const CountShown count = showWandererCount(console, game);
        shown.firstNoticeRow = firstNoticeRow(count.firstRowBelow);
        showNotices(console, result.notices, shown.firstNoticeRow);
        ConsoleStream(console) << foreground(colours::magenta);
    }
}

}  // namespace orbitrant
