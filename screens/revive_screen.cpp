#include "screens/revive_screen.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen_stack.h"
#include "console/text_rows.h"
#include "rules/revive.h"
#include "screens/box_width.h"
#include "screens/location_report.h"
#include "screens/lock_wait_line.h"
#include "store/planet_store.h"

namespace orbitrant {

ReviveShown reviveWanderers(Console& console, const GameFiles& game) {
    constexpr int kLeft = 10;
    constexpr int kTop = 5;
    constexpr int kHeight = 5;
    constexpr int kMostWidth = kScreenColumns - 9;
    int width = 40;
    ScreenStack screenStack(console);
    const auto widenTo = [&](int wanted) {
        wanted = std::min(kMostWidth, wanted);
        if (wanted > width && screenStack.widenBox(kLeft, kTop, kHeight, width, wanted)) width = wanted;
    };
    // A wait for the game's lock is shown where the message goes, the box
    // widened for it.
    LockWaitLine lockWaits(console, 12, 7);
    lockWaits.makingRoomWith([&](std::size_t length) { widenTo(boxWidthFor(length)); });
    PlanetStore store(game.watchedBy(lockWaits));
    ConsoleStream out(console);
    out << foreground(colours::white) << background(colours::blue);
    screenStack.push(kLeft, kTop, kLeft + width, kTop + kHeight);
    screenStack.drawBox(kLeft, kTop, width, kHeight);
    out << foreground(colours::lightGreen);
    console.present();  // the revive may wait for a lock on the files
    const Revival revival = reviveAll(store);
    ReviveShown shown;
    shown.result = revival.result;
    shown.notices = store.takeNotices();
    if (revival.result.isDone()) drawWandererCount(console, revival.existingAfter, "");
    out << foreground(colours::lightGreen) << background(colours::blue) << moveTo(12, 7);
    if (revival.result.isDone()) {
        out << "Destroyed planets have been revived.";
    } else {
        // A failure is never shown as success. A reason too long for the
        // box widens it, up to the screen's edge, and one longer still is
        // cut into rows, the box growing down for those past its two.
        const std::string problem = revival.result.firstLine();
        widenTo(boxWidthFor(problem.size()));
        const std::vector<std::string> rows = wrappedRows(problem, lineRoomIn(width));
        int height = kHeight;
        const int wanted = kHeight + std::max(0, static_cast<int>(rows.size()) - 2);
        if (wanted > height && screenStack.deepenBox(kLeft, kTop, width, height, wanted)) height = wanted;
        out << foreground(colours::lightRed);
        for (std::size_t i = 0; i < rows.size() && static_cast<int>(i) < height - 3; ++i) {
            out << moveTo(12, 7 + static_cast<int>(i)) << glyphs(rows[i]);
        }
    }
    waitKey(console);
    return shown;
}

}  // namespace orbitrant
