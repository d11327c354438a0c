#pragma once
// The wanderer count on the menu screen and the location report KESTRUM.RPT,
// on the screen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "rules/result.h"
#include "store/game_files.h"

namespace orbitrant {

// What the count line shows: the count (0 when it could not be had), and
// the first row under the count line and its warning, from which the rows
// below are free (16 without a warning, 17 with a warning of one row).
struct CountShown {
    std::int16_t count = 0;
    int firstRowBelow = 16;
};

// Counts the existing wanderers behind a "Scanning planet data..." box and
// writes "Wanderers on file:" and the count at (1,15); when the count could
// not be had, says why from row 16 down, whole: cut into rows at blanks (a
// name without blanks at the width), as far as row 24.
CountShown showWandererCount(Console& console, const GameFiles& game);

// Writes the count line and the warning under it for a count that was had
// already (an operation that counted the wanderers in its own pass);
// `problem` says why there is none when `count` is empty. Rows 16 and 17
// are blanked where the warning leaves them free. Returns the first row
// under the warning.
int drawWandererCount(Console& console, std::optional<int> count, std::string_view problem);

enum class ReportForm {
    interactive,  // menu key G: ends with "Press a key..." and a key wait
    silent,       // no key wait
    unattended,   // from the command line (REPORT): no key wait, and a
                  // failure is also one line on the error output
};

// What writing the report did: how it went, how many wanderers it listed
// when it was written, and, when it waited long enough for the game's lock
// that the wait was shown, a line that says so for the log (empty
// otherwise).
struct ReportShown {
    Outcome outcome = Outcome::done;
    std::optional<int> listed;
    std::string lockWaitedLine;
};

// Writes KESTRUM.RPT, one row per existing wanderer with its sector. When it
// cannot, the box says why (the interactive form then waits for a key too).
ReportShown writeLocationReport(Console& console, const GameFiles& game, ReportForm form);

}  // namespace orbitrant
