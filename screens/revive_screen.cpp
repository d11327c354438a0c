#include "screens/revive_screen.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen_stack.h"
#include "rules/revive.h"
#include "screens/location_report.h"
#include "store/planet_store.h"

namespace orbitrant {

ReviveShown reviveWanderers(Console& console, const GameFiles& game) {
    ScreenStack screenStack(console);
    PlanetStore store(game);
    ConsoleStream out(console);
    out << foreground(colours::white) << background(colours::blue);
    screenStack.push(10, 5, 50, 10);
    screenStack.drawBox(10, 5, 40, 5);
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
        // box widens it, up to the screen's edge.
        const std::string problem = revival.result.firstLine();
        const int width = std::min(kScreenColumns - 9, std::max(40, static_cast<int>(problem.size()) + 4));
        if (width > 40) {
            out << foreground(colours::white);
            screenStack.push(10, 5, 10 + width, 10);
            screenStack.drawBox(10, 5, width, 5);
        }
        out << foreground(colours::lightRed) << moveTo(12, 7)
            << glyphs(std::string_view(problem).substr(0, static_cast<std::size_t>(width - 4)));
    }
    waitKey(console);
    return shown;
}

}  // namespace orbitrant
