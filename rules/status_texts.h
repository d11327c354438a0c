#pragma once
// The one table of what the operator is told of a store status and of a
// failed call on a file, and the lines that particular operations say of
// one.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_failure.h"
#include "platform/game_directory.h"
#include "rules/planting.h"
#include "rules/result.h"
#include "rules/settings_fields.h"
#include "store/store_status.h"

namespace orbitrant {

// The short line a screen shows, such as "TWPLAN.DAT not found."; empty for
// done.
std::string_view describe(StoreStatus status);

// A failed call on a file as a problem line's text: the file and the
// system's reason, such as "KESTRUM.RPT: Is a directory".
std::string explain(const FileFailure& failure);

// The failure as a problem line's text: the file and the system's reason
// where there is one, such as "TWPLAN.DAT: Permission denied" or
// "TWPLAN.DAT is read-only".
std::string explain(const StoreFailure& failure);

// The failure as a screen says it: describe()'s line, with the system's
// reason where there is one ("Cannot open TWPLAN.DAT: Permission denied.").
std::string screenText(const StoreFailure& failure);

// The file and the system's reason of a failed write, such as "TWPLAN.DAT:
// No space left on device"; empty for a failure of another status.
std::string writeFailureText(const StoreFailure& failure);

namespace texts {

// The move's box line and its problem line for a pass that could not run
// or did not finish.
std::string moveBoxLine(const StoreFailure& failure);
std::string moveProblemLine(const StoreFailure& failure);

// What a move's problem line adds when the move failed after its writes but
// had written the report from them: "; KESTRUM.RPT lists the moves as they
// were written".
std::string reportOfAFailedMove();

// A report that could not be written, for `failure` (of KESTRUM.RPT, named
// as the report is): failed, "Cannot write KESTRUM.RPT: Is a directory." on
// the screen and "KESTRUM.RPT: Is a directory" as the problem line.
Result reportNotWritten(const FileFailure& failure);

// The move's box lines and its problem line when the report was not written
// after every wanderer was moved: what stopped the report, then "The
// wanderers were moved."; `report` is reportNotWritten()'s.
Result reportNotWrittenAfterMove(const Result& report);

// The problem line of a report written on its own (REPORT) that was not
// written: `why` ("KESTRUM.RPT: Is a directory") and "; no report was
// written".
std::string reportAloneProblemLine(const std::string& why);
// The same for a store's failure: the directory without a planet file named
// first ("/srv/tw2: no TWPLAN.DAT in this directory; no report was
// written"), busy with a retry later, any other with the file and reason.
std::string reportAloneProblemLine(const StoreFailure& failure, const std::string& directory);

// A move that cannot start: the directory holds no planet file, TWCFIG.DAT
// gives no sector count (`failure`: "TWCFIG.DAT: No such file or
// directory", or one too short to hold it), or a sector count below 1.
Result noGameDirectory(const std::string& directory);
Result noSectorCount(const FileFailure& failure);
Result badSectorCount(std::int16_t sectorCount);

// Why TWCFIG.DAT gives no sector count, as a problem line says it:
// "TWCFIG.DAT: too short to hold the sector count", "TWCFIG.DAT: No such
// file or directory".
std::string sectorCountProblem(const FileFailure& failure);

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

// The settings form's notice row: a failed write names the file and the
// system's reason ("Could not write ZORVELIX.DAT: No space left on
// device."), and the default settings live beside slot 0, which an empty
// planet file lacks.
std::string settingsNotice(const StoreFailure& failure, EditorMode mode);
// The same for edits that could not be saved: "Not saved. The game files
// are busy; try again."
std::string settingsNotSaved(const StoreFailure& failure, EditorMode mode);
// The shorter forms of both, for a row too short for the whole text (shown
// whole elsewhere): without the system's reason, a failed write still
// naming its file ("Not saved. Could not write ZORVELIX.DAT."), without the
// folders where a link put it.
std::string settingsNoticeShort(const StoreFailure& failure, EditorMode mode);
std::string settingsNotSavedShort(const StoreFailure& failure, EditorMode mode);

// A list file that did not open, as the batch's box says it, the name
// whole: "Cannot open names.txt: No such file or directory.".
std::string cannotOpenListLine(const std::string& name, const FileFailure& failure);

// A directory of -C (or the one the program was started in) that could not
// be entered, as the error output says it: "orbitrant: cannot enter the
// directory 'tw2': No such file or directory".
std::string cannotEnterLine(const DirectoryFailure& failure);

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
