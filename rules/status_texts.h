#pragma once
// The one table of what the operator is told of a store status, and the
// lines that particular operations say of one.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/planting.h"
#include "rules/result.h"
#include "rules/settings_fields.h"
#include "store/store_status.h"

namespace orbitrant {

class PlanetStore;

// The short line a screen shows, such as "TWPLAN.DAT not found."; empty for
// done.
std::string_view describe(StoreStatus status);

// The status as a problem line's text: the file and the system's reason
// where there is one, such as "TWPLAN.DAT: Permission denied" or
// "TWPLAN.DAT is read-only".
std::string explain(StoreStatus status, const FailureDetail& detail);
std::string explain(const PlanetStore& store, StoreStatus status);

// The status as a screen says it: describe()'s line, with the system's
// reason where there is one ("Cannot open TWPLAN.DAT: Permission denied.").
std::string screenText(StoreStatus status, const FailureDetail& detail);
std::string screenText(const PlanetStore& store, StoreStatus status);

// The file and the system's reason of the store's last failed write, such
// as "TWPLAN.DAT: No space left on device"; empty when none failed.
std::string writeFailureText(const PlanetStore& store);

namespace texts {

// The move's box line and its problem line for a pass that could not run
// or did not finish.
std::string moveBoxLine(StoreStatus status, const FailureDetail& detail);
std::string moveProblemLine(StoreStatus status, const FailureDetail& detail);

// A report that could not be written, for `why` ("KESTRUM.RPT: Is a
// directory"): failed, "Cannot write KESTRUM.RPT: Is a directory." on the
// screen and `why` as the problem line.
Result reportNotWritten(const std::string& why);

// The move's box line and its problem line when the report was not written
// after every wanderer was moved; `report` is reportNotWritten()'s.
Result reportNotWrittenAfterMove(const Result& report);

// The problem line of a report written on its own (REPORT) that was not
// written: `why` ("KESTRUM.RPT: Is a directory") and "; no report was
// written".
std::string reportAloneProblemLine(const std::string& why);
// The same for a store status: the directory without a planet file named
// first ("/srv/tw2: no TWPLAN.DAT in this directory; no report was
// written"), busy with a retry later, any other with the file and reason.
std::string reportAloneProblemLine(StoreStatus status, const FailureDetail& detail, const std::string& directory);

// A move that cannot start: the directory holds no planet file, TWCFIG.DAT
// gives no sector count (`why`: "TWCFIG.DAT: No such file or directory"), or
// a sector count below 1.
Result noGameDirectory(const std::string& directory);
Result noSectorCount(const std::string& why);
Result badSectorCount(std::int16_t sectorCount);

// Why a planet was not planted, in the words of the creation's dialogue; a
// failed write is told with `writeFailure` (writeFailureText()) under it,
// which the batch leaves out when it is empty.
std::vector<std::string> plantingFailure(StoreStatus status, const std::string& writeFailure, CreationMode mode);

// A directory without a planet file, as the menu's count says it.
std::string noPlanetFileIn(const std::string& directory);

// The line under the menu's notices for `count` more that it has no room
// for, record journals left for the operator (`journals`) or notices of any
// kind, and where they are all listed: "3 more record journals left where
// they are; the nightly log lists them all."
std::string moreNoticesLine(std::size_t count, bool journals);

// The settings form's notice row, which is short: a failed write is said as
// such, and the default settings live beside slot 0, which an empty planet
// file lacks.
std::string settingsNotice(StoreStatus status, const FailureDetail& detail, EditorMode mode);
// The same for edits that could not be saved: "Not saved. The game files
// are busy; try again."
std::string settingsNotSaved(StoreStatus status, const FailureDetail& detail, EditorMode mode);

// A wait for the lock on the planet file (`file`, as found), while it
// lasts: "Waiting for the game: TWPLAN.DAT locked (3 s)", the seconds to the
// nearest and at least 1, never more than 46
// characters (the narrowest place that shows it); and, for a run's log, one
// that was over: "Waited 2.4 seconds for the lock on TWPLAN.DAT, which
// another program held.".
std::string lockWaitLine(std::string_view file, std::chrono::milliseconds waited);
std::string lockWaitedLine(std::string_view file, std::chrono::milliseconds waited);

}  // namespace texts

}  // namespace orbitrant
