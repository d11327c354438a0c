// No screen of any operation uses row 25, so that a terminal of 24 rows shows
// every screen whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "operation_catalogue.h"
#include "support/game_dir.h"

using namespace orbitrant;
using namespace orbitrant::operation_catalogue;

namespace {

TEST(ScreenRows, NoOperationDrawsOnRowTwentyFive) {
    for (const Operation* operation : allOperations()) {
        SCOPED_TRACE(operation->name);
        // Each operation gets its own directory, so files that one changes do not reach the next.
        GameDirectory dir;
        std::vector<PlanetRecord> planets(12);
        planets[1] = makeGamePlanet("Terra", 1);
        planets[2] = makeWanderer("Alpha", 2);
        planets[3] = makeWanderer("Beta", 3);
        // The last argument 0 makes this wanderer inactive; slots 5 to 11 stay blank.
        planets[4] = makeWanderer("Gone", 4, 0);
        dir.writeFile("TWPLAN.DAT", planetFileBytes(planets));
        dir.writeFile("TWCFIG.DAT", configFileBytes(100));
        dir.writeText("NAMES.TXT", "Nova\nVega\nRigel\n");
        const RunResult result = runOperation(dir, *operation);
        // Without this check an operation that recorded no screen would pass, as the loop below
        // would not run.
        ASSERT_FALSE(result.screens.empty());
        for (const ScreenCells& cells : result.screens) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                // Cells lie row after row from index 0: with 25 rows of 80, columns 1 to 80 of the
                // last row are 1920 to 1999.
                const Cell& cell = cells[static_cast<std::size_t>((kScreenRows - 1) * kScreenColumns + column - 1)];
                ASSERT_EQ(cell, (Cell{' ', 0x07})) << "row 25, column " << column;
            }
        }
    }
}

}  // namespace
