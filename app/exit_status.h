#pragma once
// The program's exit statuses.

#include "rules/result.h"

namespace orbitrant {

namespace exit_status {
constexpr int done = 0;
// An unattended command (the move, the report) could not run, did not finish
// or could not write its report; or the menu had no terminal; or a run that
// would have been done could not write all its lines.
constexpr int failed = 1;
// A bad command line, or a -C directory that cannot be entered.
constexpr int usage = 2;
// EX_TEMPFAIL: the game's files stayed locked by another program; nothing
// was changed, and a later run may succeed.
constexpr int busy = 75;
}  // namespace exit_status

// The status of an unattended command that ended so.
int exitStatusOf(Outcome outcome);

}  // namespace orbitrant
