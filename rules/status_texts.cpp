/*
 * Words store statuses and failed file calls for screens, menu notices and problem lines.
 * describe() holds one fixed sentence per status, explain() gives the file with the system's
 * reason, and screenText() joins the two; the functions in texts build on these and word a case
 * themselves where an operation needs it. Nothing is kept between calls: each text follows from
 * its arguments alone. screenText() cuts the last character off describe()'s sentence to add a
 * reason, so these sentences have to keep their closing full stop.
 */
#include "rules/status_texts.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/system_reason.h"
#include "store/regen_file.h"

namespace orbitrant {

// The views point at string literals and so outlive every caller. There is no default label, which
// lets a compiler that checks enum switches name a status left without a line; the return after
// the switch covers a value outside the enumeration.
std::string_view describe(StoreStatus status) {
    switch (status) {
    case StoreStatus::done:
        return "";
    case StoreStatus::planetFileMissing:
        return "TWPLAN.DAT not found.";
    case StoreStatus::planetFileUnreadable:
        return "Cannot open TWPLAN.DAT.";
    case StoreStatus::planetFileReadOnly:
        return "TWPLAN.DAT is read-only.";
    case StoreStatus::planetFileNotWritable:
        return "Cannot write TWPLAN.DAT.";
    case StoreStatus::regenFileNotReady:
        return "Cannot prepare ZORVELIX.DAT.";
    case StoreStatus::busy:
        return "The game files are busy; try again.";
    case StoreStatus::lockFailed:
        return "Cannot lock TWPLAN.DAT.";
    case StoreStatus::slotGone:
        return "A slot is no longer in TWPLAN.DAT.";
    case StoreStatus::readFailed:
        return "Could not read the data files.";
    case StoreStatus::writeFailed:
        return "Could not write the data files.";
    case StoreStatus::planetFileReplaced:
        return "TWPLAN.DAT is no longer the file written.";
    }
    return "";
}

// Ends without a full stop, because callers go on with "; no wanderer was moved" or close the
// sentence themselves.
std::string explain(const FileFailure& failure) { return failure.file + ": " + systemReason(failure); }

namespace {

// The file that a failure names and the system's reason for it, when it has
// a cause.
std::string causeFile(const StoreFailure& failure) { return failure.cause ? failure.cause->file : std::string(); }
std::string causeReason(const StoreFailure& failure) {
    return failure.cause ? systemReason(*failure.cause) : std::string();
}

// Whether `file` is the settings file itself (in any letter case, perhaps
// where a link put it), not one of its temporary files or its backup.
bool isRegenFile(const std::string& file) {
    // Only the part after the last '/' is compared, so a folder in front of the name makes no
    // difference; a name without a slash is compared whole.
    const std::size_t slash = file.rfind('/');
    return equalIgnoringAsciiCase(slash == std::string::npos ? file : file.substr(slash + 1), kRegenFileName);
}

// Whether the failure's cause is another file than the one its status
// names: a file of the settings file's preparation, or the file that a link
// under the planet file's name leads to.
bool causeIsAnotherFile(const StoreFailure& failure) {
    // A cause that names no file has nothing to show beside the status's own file.
    if (!failure.cause || failure.cause->file.empty()) return false;
    switch (failure.status) {
    case StoreStatus::regenFileNotReady:
        return !isRegenFile(failure.cause->file);
    case StoreStatus::planetFileUnreadable:
        // An exact comparison of the two names, letter case included, unlike the one for the
        // settings file.
        return failure.cause->file != failure.planetFile;
    default:
        return false;
    }
}

}  // namespace

std::string explain(const StoreFailure& failure) {
    const std::string& planetFile = failure.planetFile;
    // Both strings are empty when there is no cause, so the cases below test for emptiness and
    // never touch failure.cause themselves.
    const std::string file = causeFile(failure);
    const std::string reason = causeReason(failure);
    const auto withReason = [&](std::string text) { return reason.empty() ? text : text + ": " + reason; };
    switch (failure.status) {
    case StoreStatus::done:
        return "";
    case StoreStatus::planetFileMissing:
        // Fixed words, so the line reads the same whether or not the failure carries a cause.
        return planetFile + ": No such file or directory";
    case StoreStatus::planetFileUnreadable:
        // "TWPLAN.DAT (/srv/tw2/old/TWPLAN.DAT): No such file or directory"
        // for a link that leads where there is no file.
        if (causeIsAnotherFile(failure)) return withReason(planetFile + " (" + file + ")");
        return withReason(planetFile);
    case StoreStatus::planetFileReadOnly:
        return planetFile + " is read-only";
    case StoreStatus::planetFileNotWritable:
        return withReason(planetFile);
    case StoreStatus::regenFileNotReady:
        // Names the file that the cause names, which may be a temporary file or the backup, and
        // falls back to the settings file.
        return withReason(file.empty() ? std::string(kRegenFileName) : file);
    case StoreStatus::busy:
        // The division drops the part of a second: a wait of 2900 ms reads "2 seconds".
        return planetFile + ": locked by another program for " + std::to_string(failure.lockWait.count() / 1000) +
               " seconds";
    case StoreStatus::lockFailed:
        return planetFile + ": cannot be locked";
    case StoreStatus::slotGone:
        return planetFile + ": shortened by another program";
    case StoreStatus::planetFileReplaced:
        return planetFile + ": replaced by another file while it was written";
    case StoreStatus::readFailed:
        return planetFile + " or ZORVELIX.DAT: a read failed";
    case StoreStatus::writeFailed:
        // File and reason fall back separately. With neither, the line names both data files and
        // ends in "a write failed".
        return (file.empty() ? planetFile + " or ZORVELIX.DAT" : file) + ": " +
               (reason.empty() ? "a write failed" : reason);
    }
    return "";
}

std::string screenText(const StoreFailure& failure) {
    std::string text(describe(failure.status));
    // That other file is named beside the status's own: "Cannot prepare
    // ZORVELIX.DAT (ZORVELIX.BAK: Is a directory).", "Cannot open TWPLAN.DAT
    // (/srv/tw2/old/TWPLAN.DAT: No such file or directory)."
    if (causeIsAnotherFile(failure)) {
        // Only regenFileNotReady and planetFileUnreadable get here, and both have a sentence whose
        // full stop is taken off, to be put back after the bracket. causeIsAnotherFile() has also
        // made sure that there is a cause to dereference.
        text.pop_back();
        return text + " (" + explain(*failure.cause) + ").";
    }
    // Just these statuses gain the system's reason. The others, such as busy or
    // planetFileReadOnly, keep describe()'s line even if a cause is set.
    switch (failure.status) {
    case StoreStatus::planetFileUnreadable:
    case StoreStatus::planetFileNotWritable:
    case StoreStatus::regenFileNotReady:
    case StoreStatus::lockFailed:
    case StoreStatus::readFailed:
    case StoreStatus::writeFailed:
        // "Cannot open TWPLAN.DAT: Permission denied."
        if (const std::string reason = causeReason(failure); !reason.empty() && !text.empty() && text.back() == '.') {
            text.pop_back();
            text += ": " + reason + ".";
        }
        break;
    default:
        break;
    }
    return text;
}

std::string writeFailureText(const StoreFailure& failure) {
    return failure.status == StoreStatus::writeFailed ? explain(failure) : std::string();
}

namespace texts {

// A failed write is told here without file or reason; moveProblemLine() carries both.
std::string moveBoxLine(const StoreFailure& failure) {
    switch (failure.status) {
    case StoreStatus::writeFailed:
        return "Could not save the planet data.";
    case StoreStatus::slotGone:
        return std::string(describe(failure.status));
    default:
        return screenText(failure);
    }
}

std::string moveProblemLine(const StoreFailure& failure) {
    switch (failure.status) {
    case StoreStatus::busy:
        return "the game files are busy (TWPLAN.DAT is locked); no wanderer was moved; try again later";
    case StoreStatus::slotGone:
        return "TWPLAN.DAT was shortened during the move; not every wanderer was moved";
    case StoreStatus::writeFailed:
        // A record journal that could not be written before any record was.
        if (failure.nothingWritten) return explain(failure) + "; no wanderer was moved";
        return explain(failure) + "; not every wanderer was moved";
    case StoreStatus::planetFileReplaced:
        return "TWPLAN.DAT was replaced by another file during the move; the wanderers were moved in the file "
               "it replaced, not in the one now under the name";
    default:
        // This claims that nothing was moved, so a status that can arise after the first record is
        // written needs a case of its own above.
        return explain(failure) + "; no wanderer was moved";
    }
}

std::string reportOfAFailedMove() { return "; KESTRUM.RPT lists the moves as they were written"; }

Result reportNotWritten(const FileFailure& failure) {
    const std::string why = explain(failure);
    return Result::with(Outcome::failed, {"Cannot write " + why + "."}, why);
}

Result reportNotWrittenAfterMove(const Result& report) {
    // The problem text is reused, not the report's screen line, because that line already starts
    // with "Cannot write". An empty problem gives "Cannot write KESTRUM.RPT: not written."
    const std::string why = report.problem.empty() ? "KESTRUM.RPT: not written" : report.problem;
    return Result::with(Outcome::failed, {"Cannot write " + why + ".", "The wanderers were moved."},
                        why + "; the wanderers were moved");
}

std::string reportAloneProblemLine(const std::string& why) { return why + "; no report was written"; }

std::string reportAloneProblemLine(const StoreFailure& failure, const std::string& directory) {
    switch (failure.status) {
    case StoreStatus::planetFileMissing:
        return reportAloneProblemLine(directory + ": no TWPLAN.DAT in this directory");
    case StoreStatus::busy:
        // Written out in full, since the advice to try again has to follow "no report was
        // written", which the other overload puts last.
        return "the game files are busy (TWPLAN.DAT is locked); no report was written; try again later";
    default:
        return reportAloneProblemLine(explain(failure));
    }
}

Result noGameDirectory(const std::string& directory) {
    return Result::with(Outcome::failed, {"No TWPLAN.DAT in " + directory + "."},
                        directory + ": no TWPLAN.DAT in this directory; no wanderer was moved");
}

std::string sectorCountProblem(const FileFailure& failure) {
    // A file that ends too early gets words of its own; every other kind of failure is told with
    // the system's reason.
    if (failure.is(FailureKind::pastEnd)) return failure.file + ": too short to hold the sector count";
    return explain(failure);
}

Result noSectorCount(const FileFailure& failure) {
    return Result::with(Outcome::failed, {"No sector count in TWCFIG.DAT."},
                        sectorCountProblem(failure) + "; cannot read the sector count; no wanderer was moved");
}

Result badSectorCount(std::int16_t sectorCount) {
    // The count is not checked here, the caller has judged it. std::to_string() takes it as an
    // int, so -3 prints as "-3".
    return Result::with(Outcome::failed, {"Bad sector count in TWCFIG.DAT."},
                        "TWCFIG.DAT: gives a sector count of " + std::to_string(sectorCount) +
                            "; no wanderer was moved");
}

std::vector<std::string> plantingFailure(StoreStatus status, const std::string& writeFailure, CreationMode mode) {
    if (status != StoreStatus::writeFailed) return {std::string(describe(status))};
    // A batch stops at the wanderer it could not write, the last one named;
    // its count line below says how many were.
    if (mode == CreationMode::batch && writeFailure.empty()) return {"Could not write the new wanderer."};
    // Outside a batch the second row is returned even when writeFailure is empty, and is then a
    // blank row.
    return {"Could not write the new wanderer.", writeFailure};
}

std::string noPlanetFileIn(const std::string& directory) { return "TWPLAN.DAT was not found in " + directory + "."; }

std::string moreNoticesLine(std::size_t count, bool journals) {
    std::string line = std::to_string(count) + " more ";
    if (!journals) {
        // Only a count of 1 takes the singular, so 0 would read "0 more notices". The end of the
        // line is the same for every count.
        line += count == 1 ? "notice" : "notices";
    } else {
        line += count == 1 ? "record journal left where it is" : "record journals left where they are";
    }
    return line + "; the nightly log lists them all.";
}

std::string settingsNotice(const StoreFailure& failure, EditorMode mode) {
    // Handled before screenText(), which would give the reason but speak of "the data files"
    // without saying which one.
    if (failure.status == StoreStatus::writeFailed) {
        // settingsNoticeShort() also gets here, after it has cleared the cause of other statuses,
        // only if a failed write had none to begin with.
        if (!failure.cause) return std::string(describe(failure.status));
        return "Could not write " + causeFile(failure) + ": " + causeReason(failure) + ".";
    }
    if (failure.status == StoreStatus::slotGone && mode == EditorMode::defaults) {
        return "TWPLAN.DAT holds no planet record.";
    }
    return screenText(failure);
}

std::string cannotOpenListLine(const std::string& name, const FileFailure& failure) {
    // The name comes from the caller, not from the failure; an empty one reads "Cannot open the
    // list file: ...".
    return "Cannot open " + (name.empty() ? std::string("the list file") : name) + ": " + systemReason(failure) + ".";
}

std::string cannotEnterLine(const DirectoryFailure& failure) {
    const std::string reason = systemReason(failure.failure);
    if (failure.current) return "orbitrant: cannot enter the current directory: " + reason;
    return "orbitrant: cannot enter the directory '" + failure.failure.file + "': " + reason;
}

std::string settingsNotSaved(const StoreFailure& failure, EditorMode mode) {
    return "Not saved. " + settingsNotice(failure, mode);
}

std::string settingsNoticeShort(const StoreFailure& failure, EditorMode mode) {
    if (failure.status == StoreStatus::writeFailed && failure.cause) {
        const std::string& file = failure.cause->file;
        // Either kind of slash ends the folder part. With neither, the whole name is shown.
        const std::size_t separator = file.find_last_of("/\\");
        return "Could not write " + (separator == std::string::npos ? file : file.substr(separator + 1)) + ".";
    }
    // Works on a copy, so the caller's failure keeps its cause. Without one, screenText() finds no
    // other file and no reason and returns the bare sentence, such as "Cannot open TWPLAN.DAT."
    StoreFailure withoutReason = failure;
    withoutReason.cause.reset();
    return settingsNotice(withoutReason, mode);
}

std::string settingsNotSavedShort(const StoreFailure& failure, EditorMode mode) {
    return "Not saved. " + settingsNoticeShort(failure, mode);
}

std::string lockWaitLine(std::string_view file, std::chrono::milliseconds waited) {
    // To the nearest second, and 1 for the first: the line shows after half
    // a second.
    const auto seconds = std::max<long long>(1, (waited.count() + 500) / 1000);
    return "Waiting for the game: " + std::string(file) + " locked (" + std::to_string(seconds) + " s)";
}

std::string lockWaitedLine(std::string_view file, std::chrono::milliseconds waited) {
    // Rounded to tenths before the split, so that a carry reaches the seconds: 2449 ms gives 24
    // and "2.4", 2960 ms gives 30 and "3.0".
    const auto tenths = (waited.count() + 50) / 100;
    return "Waited " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) +
           " seconds for the lock on " + std::string(file) + ", which another program held.";
}

}  // namespace texts

}  // namespace orbitrant
