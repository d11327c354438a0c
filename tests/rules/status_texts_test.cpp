// The one table of texts for the store's statuses and the one mapping to an
// operation's outcome, without a file: every status with and without the
// system's reason, the lines that particular operations say of one, and the
// reason of each kind of failed call.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "rules/store_result.h"

using namespace orbitrant;

namespace {

// A failure of `status` whose cause is a call on `file` that failed with
// `kind`; none when `file` is empty.
StoreFailure failure(StoreStatus status, std::string file = {}, FailureKind kind = FailureKind::permission) {
    // The result starts default-constructed, so anything not set below, such as the planet file's
    // name or the mark that nothing was written, keeps its default until a test changes it on the
    // returned copy.
    StoreFailure f;
    f.status = status;
    // Without a file name the cause stays unset and `kind` has no effect, so a case that needs the
    // system's reason has to name a file. The name is moved out here, which is why nothing below
    // reads it.
    if (!file.empty()) f.cause = FileFailure::of(kind, std::move(file));
    // The wait is set whatever the status is. The busy row of the table below expects "for 10
    // seconds", which fits these 10000 ms, so the two have to change together.
    f.lockWait = std::chrono::milliseconds(10000);
    return f;
}

// One row holds what a status must give in two situations: with no cause at all, and with
// ZORVELIX.DAT refused for lack of permission. `described` serves twice, for describe() and for
// screenText() without a cause, because the two must agree there.
struct StatusCase {
    StoreStatus status;
    Outcome outcome;
    std::string described;
    std::string screenWithReason;   // the reason "Permission denied", the file "ZORVELIX.DAT"
    std::string explainedWithout;   // no file, no reason
    std::string explainedWithReason;
};

// Where the texts with and without the reason are equal, the status must ignore the cause. The
// screen text and the explanation decide this separately: readFailed adds "Permission denied" on
// the screen but not in the explanation, while slotGone adds it in neither. For writeFailed the
// explanation drops its general words and gives the cause alone, "ZORVELIX.DAT: Permission
// denied". A new status is covered once it has a row here.
const StatusCase kStatuses[] = {
    {StoreStatus::done, Outcome::done, "", "", "", ""},
    {StoreStatus::planetFileMissing, Outcome::failed, "TWPLAN.DAT not found.", "TWPLAN.DAT not found.",
     "TWPLAN.DAT: No such file or directory", "TWPLAN.DAT: No such file or directory"},
    // A cause of another name than the planet file's is the file that a link
    // under its name leads to.
    {StoreStatus::planetFileUnreadable, Outcome::failed, "Cannot open TWPLAN.DAT.",
     "Cannot open TWPLAN.DAT (ZORVELIX.DAT: Permission denied).", "TWPLAN.DAT",
     "TWPLAN.DAT (ZORVELIX.DAT): Permission denied"},
    {StoreStatus::planetFileReadOnly, Outcome::failed, "TWPLAN.DAT is read-only.", "TWPLAN.DAT is read-only.",
     "TWPLAN.DAT is read-only", "TWPLAN.DAT is read-only"},
    {StoreStatus::planetFileNotWritable, Outcome::failed, "Cannot write TWPLAN.DAT.",
     "Cannot write TWPLAN.DAT: Permission denied.", "TWPLAN.DAT", "TWPLAN.DAT: Permission denied"},
    {StoreStatus::regenFileNotReady, Outcome::failed, "Cannot prepare ZORVELIX.DAT.",
     "Cannot prepare ZORVELIX.DAT: Permission denied.", "ZORVELIX.DAT", "ZORVELIX.DAT: Permission denied"},
    {StoreStatus::busy, Outcome::busy, "The game files are busy; try again.", "The game files are busy; try again.",
     "TWPLAN.DAT: locked by another program for 10 seconds", "TWPLAN.DAT: locked by another program for 10 seconds"},
    {StoreStatus::lockFailed, Outcome::failed, "Cannot lock TWPLAN.DAT.", "Cannot lock TWPLAN.DAT: Permission denied.",
     "TWPLAN.DAT: cannot be locked", "TWPLAN.DAT: cannot be locked"},
    {StoreStatus::slotGone, Outcome::failed, "A slot is no longer in TWPLAN.DAT.",
     "A slot is no longer in TWPLAN.DAT.", "TWPLAN.DAT: shortened by another program",
     "TWPLAN.DAT: shortened by another program"},
    {StoreStatus::readFailed, Outcome::failed, "Could not read the data files.",
     "Could not read the data files: Permission denied.", "TWPLAN.DAT or ZORVELIX.DAT: a read failed",
     "TWPLAN.DAT or ZORVELIX.DAT: a read failed"},
    {StoreStatus::writeFailed, Outcome::failed, "Could not write the data files.",
     "Could not write the data files: Permission denied.", "TWPLAN.DAT or ZORVELIX.DAT: a write failed",
     "ZORVELIX.DAT: Permission denied"},
    {StoreStatus::planetFileReplaced, Outcome::failed, "TWPLAN.DAT is no longer the file written.",
     "TWPLAN.DAT is no longer the file written.", "TWPLAN.DAT: replaced by another file while it was written",
     "TWPLAN.DAT: replaced by another file while it was written"},
};

// Each row is put through the mapping and the text functions directly, and then through
// failureOf(), which has to combine the same outcome, screen text and explanation into one Result.
TEST(StatusTexts, EveryStatusItsOutcomeAndItsLines) {
    for (const StatusCase& c : kStatuses) {
        // The text for done is empty, which would leave a failed check without a label, so the
        // word "done" stands in for it.
        const std::string name(describe(c.status).empty() ? "done" : describe(c.status));
        EXPECT_EQ(outcomeOf(c.status), c.outcome) << name;
        EXPECT_EQ(describe(c.status), c.described) << name;
        EXPECT_EQ(screenText(failure(c.status)), c.described) << name << ": no reason, the short line";
        EXPECT_EQ(screenText(failure(c.status, "ZORVELIX.DAT")), c.screenWithReason) << name;
        EXPECT_EQ(explain(failure(c.status)), c.explainedWithout) << name;
        EXPECT_EQ(explain(failure(c.status, "ZORVELIX.DAT")), c.explainedWithReason) << name;
        // A done status is no failure to report, so failureOf() is tried with the other statuses
        // only.
        if (c.status != StoreStatus::done) {
            const Result result = failureOf(failure(c.status, "ZORVELIX.DAT"));
            EXPECT_EQ(result.outcome, c.outcome) << name;
            // The Result carries exactly one screen line, equal to screenText() for the same
            // failure, and its problem equals explain(). A change to either text therefore shows
            // up here as well.
            EXPECT_EQ(result.lines, std::vector<std::string>{c.screenWithReason}) << name;
            EXPECT_EQ(result.problem, c.explainedWithReason) << name;
        }
    }
}

TEST(StatusTexts, ThePlanetFileIsNamedAsFound) {
    StoreFailure found = failure(StoreStatus::planetFileReadOnly);
    found.planetFile = "twplan.dat";
    EXPECT_EQ(explain(found), "twplan.dat is read-only");
    // Only the status changes, so the name set above still applies. There is no cause either,
    // which is why the general "a write failed" is expected instead of a system reason.
    found.status = StoreStatus::writeFailed;
    EXPECT_EQ(explain(found), "twplan.dat or ZORVELIX.DAT: a write failed");
}

// Every kind of failed call, in the words that the operator reads after the
// file's name, the same on every system.
TEST(StatusTexts, EveryKindOfFailureItsReason) {
    // The reasons are spelled out here rather than asked of the system, since the wording must not
    // vary with the platform or its language settings.
    const struct {
        FailureKind kind;
        const char* reason;
    } cases[] = {
        {FailureKind::notFound, "No such file or directory"},
        {FailureKind::exists, "File exists"},
        {FailureKind::heldByAnother, "Resource temporarily unavailable"},
        {FailureKind::busy, "Device or resource busy"},
        {FailureKind::pastEnd, "No such device or address"},
        {FailureKind::notRegular, "Not a regular file"},
        {FailureKind::isDirectory, "Is a directory"},
        {FailureKind::notDirectory, "Not a directory"},
        {FailureKind::noSpace, "No space left on device"},
        {FailureKind::io, "Input/output error"},
        {FailureKind::permission, "Permission denied"},
        {FailureKind::notPermitted, "Operation not permitted"},
        {FailureKind::readOnly, "Read-only file system"},
        {FailureKind::loop, "Too many levels of symbolic links"},
        {FailureKind::notSupported, "Operation not supported"},
        {FailureKind::interrupted, "Interrupted system call"},
        {FailureKind::nameTooLong, "File name too long"},
    };
    for (const auto& c : cases) {
        // The expected line is put together as name, colon and reason, for example "KESTRUM.RPT:
        // File exists", so the table needs to hold nothing but the reasons.
        EXPECT_EQ(explain(FileFailure::of(c.kind, "KESTRUM.RPT")), std::string("KESTRUM.RPT: ") + c.reason);
    }
    // Said of another file than the one that failed: the kind and the code stay.
    const FileFailure failure{FailureKind::noSpace, 28, "KESTRUM.1234.TMP"};
    // namedAs() gives back a renamed failure and leaves the constant one it is called on as it
    // was. The temporary file's name must vanish from the text, while the reason still follows
    // from the kind.
    EXPECT_EQ(explain(failure.namedAs("KESTRUM.RPT")), "KESTRUM.RPT: No space left on device");
    EXPECT_EQ(failure.namedAs("KESTRUM.RPT").code, 28);
}

TEST(StatusTexts, TheMovesLines) {
    // `box` is the sentence for the screen from moveBoxLine(), and `problem` is the line from
    // moveProblemLine(), which also has to say what became of the wanderers.
    struct Case {
        StoreStatus status;
        std::string box;
        std::string problem;
    };
    // Every row is given the same cause, TWPLAN.DAT with no space left, so a text without that
    // reason shows a status that ignores it, as busy and slotGone do. The ending depends on how
    // far the move came: "no wanderer was moved" when the planet file was never opened, "not every
    // wanderer was moved" when the work broke off on the way. planetFileMissing keeps its own
    // fixed reason although the cause says otherwise.
    const Case cases[] = {
        {StoreStatus::busy, "The game files are busy; try again.",
         "the game files are busy (TWPLAN.DAT is locked); no wanderer was moved; try again later"},
        {StoreStatus::slotGone, "A slot is no longer in TWPLAN.DAT.",
         "TWPLAN.DAT was shortened during the move; not every wanderer was moved"},
        {StoreStatus::writeFailed, "Could not save the planet data.",
         "TWPLAN.DAT: No space left on device; not every wanderer was moved"},
        {StoreStatus::planetFileReplaced, "TWPLAN.DAT is no longer the file written.",
         "TWPLAN.DAT was replaced by another file during the move; the wanderers were moved in the file it "
         "replaced, not in the one now under the name"},
        {StoreStatus::planetFileUnreadable, "Cannot open TWPLAN.DAT: No space left on device.",
         "TWPLAN.DAT: No space left on device; no wanderer was moved"},
        {StoreStatus::planetFileMissing, "TWPLAN.DAT not found.",
         "TWPLAN.DAT: No such file or directory; no wanderer was moved"},
    };
    for (const Case& c : cases) {
        // Both lines are made from one and the same failure, so they cannot differ because of
        // their input.
        const StoreFailure full = failure(c.status, "TWPLAN.DAT", FailureKind::noSpace);
        EXPECT_EQ(texts::moveBoxLine(full), c.box) << c.box;
        EXPECT_EQ(texts::moveProblemLine(full), c.problem) << c.box;
    }
    // A link under the planet file's name that leads to no file.
    StoreFailure link = failure(StoreStatus::planetFileUnreadable, "/srv/old/TWPLAN.DAT", FailureKind::notFound);
    // The cause has another name than the planet file, so both names appear, with the link's
    // target in brackets. When the names are equal, as in the table above, the name is given once:
    // "Cannot open TWPLAN.DAT: No space left on device."
    EXPECT_EQ(texts::moveBoxLine(link), "Cannot open TWPLAN.DAT (/srv/old/TWPLAN.DAT: No such file or directory).");
    EXPECT_EQ(texts::moveProblemLine(link),
              "TWPLAN.DAT (/srv/old/TWPLAN.DAT): No such file or directory; no wanderer was moved");
    // The record journal could not be written before any record was.
    StoreFailure journal = failure(StoreStatus::writeFailed, "ORBITRANT.0123456789ABCDEF.JNL", FailureKind::noSpace);
    // A writeFailed normally ends in "not every wanderer was moved", as in the table above. This
    // mark has to turn the ending into "no wanderer was moved", because the failure came before
    // the first record was changed.
    journal.nothingWritten = true;
    EXPECT_EQ(texts::moveProblemLine(journal),
              "ORBITRANT.0123456789ABCDEF.JNL: No space left on device; no wanderer was moved");
}

TEST(StatusTexts, TheLinesOfAMoveThatCannotStartOrWriteItsReport) {
    // The result is built by the text function inside the table, so a row pairs a call with
    // everything it must return.
    struct Case {
        Result result;
        std::vector<std::string> lines;
        std::string problem;
    };
    // The screen line says TWCFIG.DAT even when the file was found as "twcfig.dat"; the problem
    // keeps the name as found. For pastEnd the general reason "No such device or address" gives
    // way to "too short to hold the sector count". The last two rows wrap a report's failure after
    // a finished move: a line and an ending are added to what is there, and an empty result first
    // gets "not written" as its reason.
    const Case cases[] = {
        {texts::noGameDirectory("/srv/game"), {"No TWPLAN.DAT in /srv/game."},
         "/srv/game: no TWPLAN.DAT in this directory; no wanderer was moved"},
        {texts::noSectorCount(FileFailure::of(FailureKind::notFound, "TWCFIG.DAT")), {"No sector count in TWCFIG.DAT."},
         "TWCFIG.DAT: No such file or directory; cannot read the sector count; no wanderer was moved"},
        {texts::noSectorCount(FileFailure::of(FailureKind::pastEnd, "twcfig.dat")), {"No sector count in TWCFIG.DAT."},
         "twcfig.dat: too short to hold the sector count; cannot read the sector count; no wanderer was moved"},
        {texts::badSectorCount(-3), {"Bad sector count in TWCFIG.DAT."},
         "TWCFIG.DAT: gives a sector count of -3; no wanderer was moved"},
        {texts::reportNotWritten(FileFailure::of(FailureKind::isDirectory, "KESTRUM.RPT")),
         {"Cannot write KESTRUM.RPT: Is a directory."}, "KESTRUM.RPT: Is a directory"},
        {texts::reportNotWrittenAfterMove(texts::reportNotWritten(FileFailure::of(FailureKind::isDirectory, "KESTRUM.RPT"))),
         {"Cannot write KESTRUM.RPT: Is a directory.", "The wanderers were moved."},
         "KESTRUM.RPT: Is a directory; the wanderers were moved"},
        {texts::reportNotWrittenAfterMove(Result::with(Outcome::failed, {})),
         {"Cannot write KESTRUM.RPT: not written.", "The wanderers were moved."},
         "KESTRUM.RPT: not written; the wanderers were moved"},
    };
    for (const Case& c : cases) {
        // Even the rows in which the wanderers were moved count as failed, because the report is
        // missing.
        EXPECT_EQ(c.result.outcome, Outcome::failed) << c.problem;
        EXPECT_EQ(c.result.lines, c.lines) << c.problem;
        EXPECT_EQ(c.result.problem, c.problem);
    }
}

// REPORT's problem lines: what stopped it, then that no report was written;
// a directory without a planet file is named, and busy asks for a later try.
TEST(StatusTexts, TheLinesOfAReportWrittenOnItsOwn) {
    struct Case {
        StoreStatus status;
        std::string problem;
    };
    // Every row carries a permission failure on TWPLAN.DAT, but only planetFileUnreadable shows
    // it. For busy the advice to try again comes last, after the statement that no report was
    // written.
    const Case cases[] = {
        {StoreStatus::planetFileMissing, "/srv/game: no TWPLAN.DAT in this directory; no report was written"},
        {StoreStatus::busy, "the game files are busy (TWPLAN.DAT is locked); no report was written; try again later"},
        {StoreStatus::planetFileUnreadable, "TWPLAN.DAT: Permission denied; no report was written"},
        {StoreStatus::readFailed, "TWPLAN.DAT or ZORVELIX.DAT: a read failed; no report was written"},
    };
    for (const Case& c : cases) {
        // The directory is passed in each row, yet it may appear only when the planet file is
        // missing; the other expected lines do not contain it.
        EXPECT_EQ(texts::reportAloneProblemLine(failure(c.status, "TWPLAN.DAT"), "/srv/game"), c.problem);
    }
    // This overload takes a problem that is already worded and adds just the ending about the
    // report.
    EXPECT_EQ(texts::reportAloneProblemLine("KESTRUM.RPT: Is a directory"),
              "KESTRUM.RPT: Is a directory; no report was written");
}

TEST(StatusTexts, TheCreationsWords) {
    const std::string why = "TWPLAN.DAT: No space left on device";
    using Lines = std::vector<std::string>;
    // With writeFailed the reason becomes a second line of its own, and the words are the same for
    // a single creation and for a batch.
    EXPECT_EQ(texts::plantingFailure(StoreStatus::writeFailed, why, CreationMode::one),
              (Lines{"Could not write the new wanderer.", why}));
    EXPECT_EQ(texts::plantingFailure(StoreStatus::writeFailed, why, CreationMode::batch),
              (Lines{"Could not write the new wanderer.", why}));
    // An empty reason must leave one line, not add a blank second one.
    EXPECT_EQ(texts::plantingFailure(StoreStatus::writeFailed, "", CreationMode::batch),
              (Lines{"Could not write the new wanderer."}));
    // When the files are busy the reason is dropped although one is given, since the only thing to
    // do is try again.
    EXPECT_EQ(texts::plantingFailure(StoreStatus::busy, why, CreationMode::one),
              (Lines{"The game files are busy; try again."}));

    // For a failed write the text names the file and the reason, in the form that
    // plantingFailure() takes as its second line above. For busy it is empty, which matches the
    // single line expected there.
    EXPECT_EQ(writeFailureText(failure(StoreStatus::writeFailed, "TWPLAN.DAT", FailureKind::noSpace)), why);
    EXPECT_EQ(writeFailureText(failure(StoreStatus::busy, "TWPLAN.DAT", FailureKind::heldByAnother)), "");

    EXPECT_EQ(texts::noPlanetFileIn("/srv/game"), "TWPLAN.DAT was not found in /srv/game.");

    const FileFailure missing = FileFailure::of(FailureKind::notFound, "names.txt");
    EXPECT_EQ(texts::cannotOpenListLine("names.txt", missing), "Cannot open names.txt: No such file or directory.");
    // Without a name to show, the line speaks of "the list file". The name comes from the first
    // argument and not from the failure, which says names.txt in all three calls, including the
    // one with the long path below.
    EXPECT_EQ(texts::cannotOpenListLine("", missing), "Cannot open the list file: No such file or directory.");
    EXPECT_EQ(texts::cannotOpenListLine("/a/very/long/path/names.txt", missing),
              "Cannot open /a/very/long/path/names.txt: No such file or directory.");
}

// The settings form's notices, whole and in the shorter form that its row
// keeps when the whole one is shown in a box: a failed write names its file
// and the system's reason, and the shorter form still names the file.
TEST(StatusTexts, TheSettingsFormsNotices) {
    struct Case {
        StoreFailure failure;
        EditorMode mode;
        std::string notice;
        std::string shorter;
    };
    // The full notice keeps the path and the reason, and the shorter one drops both:
    // "/srv/bbs/shared/tw2/ZORVELIX.DAT: Input/output error" shrinks to "ZORVELIX.DAT". With no
    // cause the two are equal. The mode matters for slotGone: on the defaults form it means that
    // the planet file holds no record, on a wanderer's form that the slot has gone.
    const Case cases[] = {
        {failure(StoreStatus::writeFailed, "ZORVELIX.DAT", FailureKind::noSpace), EditorMode::perWanderer,
         "Could not write ZORVELIX.DAT: No space left on device.", "Could not write ZORVELIX.DAT."},
        {failure(StoreStatus::writeFailed, "ORBITRANT.BAA7458AB7704A6E.JNL", FailureKind::noSpace),
         EditorMode::perWanderer, "Could not write ORBITRANT.BAA7458AB7704A6E.JNL: No space left on device.",
         "Could not write ORBITRANT.BAA7458AB7704A6E.JNL."},
        {failure(StoreStatus::writeFailed, "/srv/bbs/shared/tw2/ZORVELIX.DAT", FailureKind::io), EditorMode::defaults,
         "Could not write /srv/bbs/shared/tw2/ZORVELIX.DAT: Input/output error.", "Could not write ZORVELIX.DAT."},
        {failure(StoreStatus::writeFailed), EditorMode::perWanderer, "Could not write the data files.",
         "Could not write the data files."},
        {failure(StoreStatus::slotGone, "ZORVELIX.DAT"), EditorMode::defaults, "TWPLAN.DAT holds no planet record.",
         "TWPLAN.DAT holds no planet record."},
        {failure(StoreStatus::slotGone, "ZORVELIX.DAT"), EditorMode::perWanderer, "A slot is no longer in TWPLAN.DAT.",
         "A slot is no longer in TWPLAN.DAT."},
        {failure(StoreStatus::readFailed, "ZORVELIX.DAT"), EditorMode::defaults,
         "Could not read the data files: Permission denied.", "Could not read the data files."},
        {failure(StoreStatus::busy, "TWPLAN.DAT", FailureKind::heldByAnother), EditorMode::defaults,
         "The game files are busy; try again.", "The game files are busy; try again."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts::settingsNotice(c.failure, c.mode), c.notice);
        EXPECT_EQ(texts::settingsNoticeShort(c.failure, c.mode), c.shorter) << c.notice;
        // The forms for a failed save are the same notices behind "Not saved. ", so they need no
        // column in the table.
        EXPECT_EQ(texts::settingsNotSaved(c.failure, c.mode), "Not saved. " + c.notice);
        EXPECT_EQ(texts::settingsNotSavedShort(c.failure, c.mode), "Not saved. " + c.shorter);
    }
}

// A directory of -C that cannot be entered, or the one the program was
// started in: one line for the error output, naming it and the reason.
TEST(StatusTexts, TheLineOfADirectoryThatCannotBeEntered) {
    // With the flag false the directory is quoted by its name, and the quotes stay even around an
    // empty one. With the flag true the words "the current directory" replace the name, so the "."
    // does not appear.
    EXPECT_EQ(texts::cannotEnterLine(DirectoryFailure{false, FileFailure::of(FailureKind::notFound, "tw2")}),
              "orbitrant: cannot enter the directory 'tw2': No such file or directory");
    EXPECT_EQ(texts::cannotEnterLine(DirectoryFailure{false, FileFailure::of(FailureKind::notFound, "")}),
              "orbitrant: cannot enter the directory '': No such file or directory");
    EXPECT_EQ(texts::cannotEnterLine(DirectoryFailure{true, FileFailure::of(FailureKind::permission, ".")}),
              "orbitrant: cannot enter the current directory: Permission denied");
}

// The line of a wait for the lock counts its seconds to the nearest, from
// 1 at the half second after which it first shows; at the ten seconds'
// bound it still fits the narrowest place that shows it.
TEST(StatusTexts, TheLockWaitLineCountsItsSecondsFromOne) {
    using std::chrono::milliseconds;
    // Rounding to the nearest second turns 1499 ms into 1 and 2003 ms into 2. The rows at 500 and
    // 501 ms guard the lower end, where cutting off the fraction would show "(0 s)".
    const std::pair<milliseconds, const char*> cases[] = {
        {milliseconds(500), "(1 s)"},   {milliseconds(501), "(1 s)"},   {milliseconds(1000), "(1 s)"},
        {milliseconds(1499), "(1 s)"},  {milliseconds(2003), "(2 s)"},  {milliseconds(9001), "(9 s)"},
        {milliseconds(10000), "(10 s)"},
    };
    for (const auto& [waited, seconds] : cases) {
        EXPECT_EQ(texts::lockWaitLine("TWPLAN.DAT", waited), std::string("Waiting for the game: TWPLAN.DAT locked ") + seconds)
            << waited.count();
    }
    // The fixed words, the file name and "(10 s)" come to 22 + 10 + 8 + 6 = 46 characters, exactly
    // the limit, so the wording cannot grow by a single character.
    EXPECT_LE(texts::lockWaitLine("TWPLAN.DAT", milliseconds(10000)).size(), 46u);
}

}  // namespace
