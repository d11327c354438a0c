/*
 * Keeps a model of the data files in memory and holds the real files in the scratch directory
 * against it after each phase. setUp() has to come first: it writes the input's files and starts
 * the model from the same bytes. firstStore() then moves the model to what the line-up should
 * leave, and later phases compare the directory with expected(). An operation that changes a file
 * therefore has to bring planetFile_, regenFile_ or backupFile_ up to date before the next check.
 * File identities and the write log add what equal bytes can't show: a file replaced by its like,
 * or a change made and undone.
 */
#include "store_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "rules/random.h"
#include "rules/status_texts.h"
#include "rules/wanderer_listing.h"
#include "screens/location_report.h"

namespace orbitrant::fuzzing {

// The order follows the fields of Files: planet, regen, config, backup. All four are optional, so
// a missing file stays distinct from an empty one.
Files currentFiles() {
    return {readFileIgnoringCase(kPlanetName), readFileIgnoringCase(kRegenName), readFileIgnoringCase("TWCFIG.DAT"),
            readFileIgnoringCase(kBackupName)};
}

// An empty file gives "0 bytes" and a missing one "none", so a failure message tells the two
// apart.
std::string sizeOf(const std::optional<Bytes>& file) {
    return file ? str(static_cast<std::int64_t>(file->size())) + " bytes" : std::string("none");
}

// Writes the files in the order they depend on one another: the lock probe and the identity need
// TWPLAN.DAT on disk, and the link needs ZORVELIX.DAT. Files that the input lacks leave their part
// of the model empty.
void StoreRun::setUp() {
    const std::string planetName = s_.lowerNames ? "twplan.dat" : kPlanetName;
    const std::string regenName = s_.lowerNames ? "zorvelix.dat" : kRegenName;
    const std::string backupName = s_.lowerNames ? "zorvelix.bak" : kBackupName;
    const std::string configName = s_.lowerNames ? "twcfig.dat" : "TWCFIG.DAT";
    if (s_.planetPresent) {
        writeFile(planetName, s_.planet);
        planetFile_ = s_.planet;
        // Stays 0 without TWPLAN.DAT, and is also 0 when the file is shorter than one record.
        count_ = recordCount(s_.planet);
        probe_.open(planetName);
        planetId_ = identityOf(kPlanetName);
    }
    if (s_.regen) {
        writeFile(regenName, *s_.regen);
        regenFile_ = *s_.regen;
    }
    if (s_.backupLinked) {
        // The link needs the settings file written above; a scenario with backupLinked but no
        // settings file would fail here. Both names then lead to one file, so the model keeps no
        // bytes for the backup and expected() answers with regenFile_ while backupIsRegen_ is set.
        FUZZ_CHECK(::link(regenName.c_str(), backupName.c_str()) == 0, "cannot link " + backupName);
        backupIsRegen_ = true;
    } else if (s_.backup) {
        // An older backup, unlike any settings file the program writes.
        const Bytes older(45 + s_.seed % 40, static_cast<std::uint8_t>(0x5C ^ s_.seed));
        // The length runs from 45 to 84 bytes, all of one value: seed 83 gives 45 + 3 = 48 bytes
        // of 0x5C ^ 0x53 = 0x0F.
        writeFile(backupName, older);
        backupFile_ = older;
    }
    // The model needs no copy of this file: no operation may change it, so expected() hands out
    // the input's own bytes.
    if (s_.config) {
        writeFile(configName, *s_.config);
    }
    // The list is not part of Files. checkNoStrayFiles() accepts its name, but its contents are
    // not compared.
    if (s_.useList) {
        writeFile(kListName, s_.list);
    }
    // Seeding from the input makes a repeated run draw the same numbers.
    random_ = Random(s_.seed);
}

// TWPLAN.DAT keeps its file, its length, the tail of every record and the
// trailing partial record.
void StoreRun::checkFrame(const char* phase) {
    // The reference here is the input itself, not planetFile_, so a target that updates its model
    // wrongly can't hide damage to these parts.
    const std::optional<Bytes> now = readFileIgnoringCase(kPlanetName);
    FUZZ_CHECK(now.has_value() == s_.planetPresent, std::string(phase) + ": TWPLAN.DAT appeared or vanished");
    if (!now) {
        return;
    }
    // Device and inode show a new file renamed over the old one even when the bytes are equal.
    FUZZ_CHECK(identityOf(kPlanetName) == planetId_, std::string(phase) + ": TWPLAN.DAT was replaced");
    FUZZ_CHECK(now->size() == s_.planet.size(), std::string(phase) + ": TWPLAN.DAT changed its length from " +
                                                    str(static_cast<std::int64_t>(s_.planet.size())) + " to " +
                                                    str(static_cast<std::int64_t>(now->size())));
    // Rounds down to whole records of 172 bytes: a file of 400 bytes has two, so whole is 344 and
    // the last 56 bytes are the partial record. The equal lengths checked above keep the reads of
    // now in range.
    const std::size_t whole = s_.planet.size() / kRecord * kRecord;
    for (std::size_t at = 0; at < whole; at += kRecord) {
        FUZZ_CHECK(std::equal(s_.planet.begin() + static_cast<long>(at + kPlanet),
                              s_.planet.begin() + static_cast<long>(at + kRecord),
                              now->begin() + static_cast<long>(at + kPlanet)),
                   std::string(phase) + ": bytes 140-171 of record " + str(static_cast<std::int64_t>(at / kRecord)) +
                       " changed");
    }
    FUZZ_CHECK(std::equal(s_.planet.begin() + static_cast<long>(whole), s_.planet.end(),
                          now->begin() + static_cast<long>(whole)),
               std::string(phase) + ": the trailing partial record changed");
}

// Demands that the files are what `before` holds. Callers pass expected() when the model already
// includes the operation's effect, so "unchanged" means "as the model says", not "as at the start
// of the phase".
void StoreRun::checkUnchanged(const Files& before, const char* phase) {
    checkFrame(phase);
    const Files now = currentFiles();
    // This walk exists for its message, which names the record and offset of the first difference.
    // It needs equal lengths; a file that appeared, vanished or changed its length is left to the
    // comparison of the whole below.
    if (before.planet && now.planet && before.planet->size() == now.planet->size()) {
        for (std::size_t at = 0; at < now.planet->size(); ++at) {
            FUZZ_CHECK((*before.planet)[at] == (*now.planet)[at],
                       std::string(phase) + ": TWPLAN.DAT byte " + str(static_cast<std::int64_t>(at)) + " (record " +
                           str(static_cast<std::int64_t>(at / kRecord)) + ", offset " +
                           str(static_cast<std::int64_t>(at % kRecord)) + ") changed");
        }
    }
    FUZZ_CHECK(now.planet == before.planet, std::string(phase) + ": TWPLAN.DAT changed");
    if (before.regen && now.regen && before.regen->size() == now.regen->size()) {
        for (std::size_t at = 0; at < now.regen->size(); ++at) {
            FUZZ_CHECK((*before.regen)[at] == (*now.regen)[at],
                       std::string(phase) + ": ZORVELIX.DAT byte " + str(static_cast<std::int64_t>(at)) +
                           " (record " + str(static_cast<std::int64_t>(at / kRegen)) + ", offset " +
                           str(static_cast<std::int64_t>(at % kRegen)) + ") changed");
        }
    }
    FUZZ_CHECK(now.regen == before.regen, std::string(phase) + ": ZORVELIX.DAT changed (" + sizeOf(before.regen) +
                                              " -> " + sizeOf(now.regen) + ")");
    FUZZ_CHECK(now.backup == before.backup, std::string(phase) + ": ZORVELIX.BAK changed (" + sizeOf(before.backup) +
                                                " -> " + sizeOf(now.backup) + ")");
    FUZZ_CHECK(now.config == before.config, std::string(phase) + ": TWCFIG.DAT changed");
    // Empty until firstStore() has seen the settings file in line, because a rebuild may replace
    // the file up to then. Afterwards a new file with the same bytes fails as well.
    if (regenId_) {
        FUZZ_CHECK(identityOf(kRegenName) == regenId_, std::string(phase) + ": ZORVELIX.DAT was replaced");
    }
    checkNoStrayFiles(phase);
}

// Compares upper-cased names, so the lower-case files of setUp() pass too. A temporary file left
// by a rebuild or a report has none of these names and fails.
void StoreRun::checkNoStrayFiles(const char* phase) {
    for (const std::string& name : directoryNames()) {
        const std::string upper = upperCased(name);
        const bool known = upper == kPlanetName || upper == kRegenName || upper == "TWCFIG.DAT" ||
                           upper == kBackupName || upper == kReportName || upper == kListName;
        FUZZ_CHECK(known, std::string(phase) + ": unexpected file " + name);
    }
}

// No store holds a lock between its operations.
void StoreRun::checkNoLockHeld(const char* phase) {
    // Without TWPLAN.DAT setUp() opens no probe, and there is no lock to ask about.
    if (probe_.active()) {
        FUZZ_CHECK(probe_.none(), std::string(phase) + ": a lock on TWPLAN.DAT is left held");
    }
}

// Finds what comparing the files can't: a byte changed and then put back leaves the file equal,
// but two writes in the log.
void StoreRun::checkNoWrites(const char* phase) {
    const std::vector<LoggedWrite> writes = files_.takeWrites();
    FUZZ_CHECK(writes.empty(), std::string(phase) + ": " + str(static_cast<std::int64_t>(writes.size())) +
                                   " writes, the first to " + writes.front().file + " at " +
                                   str(writes.front().offset));
}

// Works on the net change of a whole phase, so planetFile_ and regenFile_ must already hold the
// result, and the `before` images must cover each record that was written.
void StoreRun::checkWritesWithinChanges(const Bytes& planetBefore, const Bytes& regenBefore, const char* phase) {
    for (const LoggedWrite& write : files_.takeWrites()) {
        // The log takes in writes to the two data files alone, so whatever is not TWPLAN.DAT is
        // ZORVELIX.DAT.
        const bool planet = write.file == kPlanetName;
        const std::size_t size = planet ? kRecord : kRegen;
        const Bytes& before = planet ? planetBefore : regenBefore;
        const Bytes& after = planet ? *planetFile_ : *regenFile_;
        // Splits the file offset into record and byte: offset 467 in TWPLAN.DAT is 2 * 172 + 123,
        // so slot 2, byte 123.
        const auto slot = static_cast<std::size_t>(write.offset) / size;
        const std::size_t within = static_cast<std::size_t>(write.offset) % size;
        const std::optional<Span> span =
            changedSpan(before.data() + slot * size, after.data() + slot * size, planet ? kPlanet : kRegen);
        // The last byte written is within + length - 1: four bytes from 120 end at 123 and pass
        // when the record changes from 118 to 123. Without a span the record is the same before
        // and after, and a write to it fails whatever its place.
        FUZZ_CHECK(span && within >= span->first && within + write.length - 1 <= span->last,
                   std::string(phase) + ": " + write.file + " record " + str(static_cast<std::int64_t>(slot)) +
                       " written from byte " + str(static_cast<std::int64_t>(within)) + " for " +
                       str(static_cast<std::int64_t>(write.length)) + " bytes, " +
                       (span ? "outside the bytes it changes, " + str(static_cast<std::int64_t>(span->first)) +
                                   " to " + str(static_cast<std::int64_t>(span->last))
                             : std::string("which it does not change")));
    }
}

// Needs planetFile_ to be present and current, as the expected text is computed from it.
void StoreRun::checkReport(const char* phase) {
    const std::optional<Bytes> report = readFileIgnoringCase(kReportName);
    FUZZ_CHECK(report.has_value(), std::string(phase) + ": no KESTRUM.RPT");
    const std::string text(report->begin(), report->end());
    const std::string expectedText = expectedReport(*planetFile_);
    if (text != expectedText) {
        std::size_t at = 0;
        // When one text is the beginning of the other, the walk ends at the shorter length, which
        // the message then gives as the place of the difference.
        while (at < text.size() && at < expectedText.size() && text[at] == expectedText[at]) {
            ++at;
        }
        FUZZ_CHECK(false, std::string(phase) + ": KESTRUM.RPT differs from the expected report at byte " +
                              str(static_cast<std::int64_t>(at)) + " (" + str(static_cast<std::int64_t>(text.size())) +
                              " vs " + str(static_cast<std::int64_t>(expectedText.size())) + " bytes)");
    }
    // No row gives more than 41 characters to the name: the three spaces
    // before the sector stand in columns 42-44 of every row.
    const std::string rule = reportRule();
    // The rows stand between the first and the last rule, so the first row starts right behind the
    // first one.
    const std::size_t first = text.find(rule);
    const std::size_t last = text.rfind(rule);
    std::size_t row = first + rule.size();
    for (std::size_t i = 0; i < existingWanderers(*planetFile_).size(); ++i) {
        // Columns 42-44 are offsets 41-43 from the start of the row. The bound against `last`
        // keeps the comparison from running into the closing rule.
        FUZZ_CHECK(row + 48 <= last && text.compare(row + 41, 3, "   ") == 0,
                   std::string(phase) + ": report row " + str(static_cast<std::int64_t>(i)) +
                       " has a name of more than 41 characters");
        // Searching from offset 44 keeps a line break inside the name columns from passing for the
        // end of the row; the 2 steps over "\r\n" to the next row.
        row = text.find("\r\n", row + 44) + 2;
    }
}

// ---------------------------------------------------------------------------
// The first store brings ZORVELIX.DAT into line.

void StoreRun::firstStore(const std::function<void(PlanetStore&)>& use) {
    // Contents and identities have to be taken before the store is built, as building it changes
    // the files. The model is moved to the expected result first, and the real files are compared
    // with it afterwards.
    const std::optional<Bytes> oldRegen = regenFile_;
    const std::optional<FileId> oldRegenId = identityOf(kRegenName);
    const std::optional<FileId> oldBackupId = identityOf(kBackupName);
    // The line-up. A planet file without a whole record never calls for a
    // rebuild (a missing settings file is created empty); otherwise a missing
    // settings file is created with the built-in defaults in every slot, and
    // one with another number of records is rebuilt: the records of the slots
    // that both counts have kept, each new slot a copy of its record 0 (the
    // built-in defaults when it has none).
    bool rebuilt = false;
    if (s_.planetPresent) {
        if (!oldRegen) {
            // With no whole planet record this gives a file that is present but empty, not a
            // missing one.
            regenFile_ = copies(builtInDefaultsImage(), count_);
        } else if (count_ > 0 && static_cast<std::int32_t>(oldRegen->size() / kRegen) != count_) {
            // The division in the condition drops a partial record at the end, so a settings file
            // with the right number of whole records and some bytes over is left alone. In a
            // rebuild those extra bytes are lost, since only whole records are kept.
            const Bytes first = oldRegen->size() >= kRegen ? Bytes(oldRegen->begin(), oldRegen->begin() + kRegen)
                                                           : builtInDefaultsImage();
            // Counted in bytes, not records. With 5 old records and 8 planet records, 5 are kept
            // and the last 3 of the 8 fresh copies follow; with 8 old and 5 planet records, 5 are
            // kept and nothing follows.
            const std::size_t kept = std::min(oldRegen->size() / kRegen, static_cast<std::size_t>(count_)) * kRegen;
            Bytes rebuiltFile(oldRegen->begin(), oldRegen->begin() + static_cast<long>(kept));
            const Bytes fresh = copies(first, count_);
            rebuiltFile.insert(rebuiltFile.end(), fresh.begin() + static_cast<long>(kept), fresh.end());
            regenFile_ = rebuiltFile;
            rebuilt = true;
        }
    }
    // The file rebuilt becomes ZORVELIX.BAK, unless a backup exists already
    // and the file holds nothing its copies lack (or is that backup itself).
    bool backupKept = true;
    if (rebuilt) {
        const bool hadBackup = backupIsRegen_ || backupFile_.has_value();
        // Three outcomes follow. Without a backup the old file becomes one; with a separate backup
        // it replaces that backup only if it holds more than copies of its first record; and a
        // backup that is the old file under a second name simply stays.
        backupKept = hadBackup && (backupIsRegen_ || holdsOnlyCopiesOfItsFirstRecord(*oldRegen));
        // In the linked case the file stays in place, but its bytes were never in backupFile_ and
        // have to be entered now.
        if (!backupKept || backupIsRegen_) {
            backupFile_ = oldRegen;
        }
        // The rebuilt ZORVELIX.DAT is a new file, so the two names part here. Were the flag left
        // set, expected() would give the new settings as the backup.
        backupIsRegen_ = false;
    }
    {
        // The block closes the store at its end, so the checks behind it also cover what closing
        // does.
        PlanetStore store(game_);
        FUZZ_CHECK(store.isOpen() == s_.planetPresent, "store open " + str(store.isOpen()));
        FUZZ_CHECK(store.openStatus() == (s_.planetPresent ? StoreStatus::done : StoreStatus::planetFileMissing),
                   "store open status " + std::string(describe(store.openStatus())));
        // The line-up writes new files; nothing is written in place.
        checkNoWrites("first store");
        const std::optional<Bytes> regenNow = readFileIgnoringCase(kRegenName);
        FUZZ_CHECK(regenNow == regenFile_, "ZORVELIX.DAT after the first store: " + sizeOf(regenNow) +
                                               ", expected " + sizeOf(regenFile_) + " (was " + sizeOf(oldRegen) +
                                               ", " + str(count_) + " planet records)");
        const std::optional<Bytes> backupNow = readFileIgnoringCase(kBackupName);
        // Taken through expected() because a backup still linked to the settings file has its
        // bytes in regenFile_, not in backupFile_.
        const std::optional<Bytes> backupWanted = expected().backup;
        FUZZ_CHECK(backupNow == backupWanted,
                   std::string("ZORVELIX.BAK after the first store: ") + sizeOf(backupNow) + ", expected " +
                       sizeOf(backupWanted) + (rebuilt ? " after a rebuild" : " without a rebuild"));
        if (rebuilt) {
            // Set aside without a copy: the old file itself under the new name.
            FUZZ_CHECK(identityOf(kBackupName) == (backupKept ? oldBackupId : oldRegenId),
                       backupKept ? "ZORVELIX.BAK kept, but not the same file" : "ZORVELIX.BAK is a copy of the old "
                                                                                 "ZORVELIX.DAT, not that file");
            FUZZ_CHECK(identityOf(kRegenName) != oldRegenId, "ZORVELIX.DAT rebuilt in place");
        } else if (oldRegen) {
            FUZZ_CHECK(identityOf(kRegenName) == oldRegenId, "ZORVELIX.DAT replaced although in line");
        }
        // From here on checkUnchanged() also demands this very file. Without TWPLAN.DAT there is
        // no line-up, and the identity stays unset.
        if (s_.planetPresent) {
            regenId_ = identityOf(kRegenName);
        }
        checkUnchanged(expected(), "first store");
        checkNoLockHeld("first store");
        // Runs after the line-up is checked, so its writes can't be taken for the line-up's. It
        // has to update the model and take its own writes from the log before it returns, or the
        // checks after closing fail.
        if (use) {
            use(store);
        }
    }
    checkNoWrites("first store closed");
    checkUnchanged(expected(), "first store closed");
}

// ---------------------------------------------------------------------------
// The searches: for both filters and directions from many starts, and the
// first free slot from several slots, against the reference; they only read.

void StoreRun::storeSearches(const char* phase) {
    // Needs a TWPLAN.DAT, as it reads planetFile_ and demands an open store; finish() calls it
    // under that condition.
    PlanetStore store(game_);
    FUZZ_CHECK(store.isOpen(), std::string(phase) + ": the store did not open");
    const Bytes& planet = *planetFile_;
    const std::int64_t chosen = s_.chosenSlot;
    const std::int64_t count = count_;
    // The starts crowd around the places where a search can go wrong: slot 0, the last slot, the
    // end of the 16-bit range and both ends of the 32-bit range. They are held in 64 bits so that
    // chosen + 1 can pass INT32_MAX without overflow.
    const std::int64_t starts[] = {INT32_MIN, -32768, -2, -1, 0, 1, 2, count / 2, count - 2, count - 1, count,
                                   count + 1, 32766, 32767, 32768, INT32_MAX - 1, INT32_MAX, chosen, chosen + 1};
    for (const std::int64_t start : starts) {
        // Such a start would become another number in the cast to Slot, and the store and the
        // reference would then search from different places.
        if (start < INT32_MIN || start > INT32_MAX) {
            continue;
        }
        for (const Direction direction : {Direction::forward, Direction::backward}) {
            for (const WandererFilter filter : {WandererFilter::existing, WandererFilter::destroyedToo}) {
                const StoreResult<std::optional<Slot>> got =
                    store.findWanderer(static_cast<Slot>(start), direction, filter);
                const bool forward = direction == Direction::forward;
                const std::string what = std::string(phase) + ": findWanderer from " + str(start) +
                                         (forward ? " forward" : " backward") +
                                         (filter == WandererFilter::existing ? ", existing" : ", destroyed too");
                // Finding nothing is a success with an empty value; a status other than ok means
                // the search itself failed.
                FUZZ_CHECK(got.ok(), what + ": " + std::string(describe(got.status())));
                // With 3 records, a backward search from 5 begins at slot 2 and a forward one
                // finds nothing; from -1 the forward search begins at 0 and the backward one finds
                // nothing.
                const std::optional<std::int32_t> want =
                    referenceSearch(planet, start, forward, filter == WandererFilter::existing);
                FUZZ_CHECK(*got == want, what + " gave " + (got->has_value() ? str(**got) : std::string("none")) +
                                             ", expected " + (want ? str(*want) : std::string("none")));
            }
        }
    }
    // Starts below 1 have to answer as 1 does, so slot 0 is not offered as free even when its
    // active byte is 0.
    const std::int64_t froms[] = {INT32_MIN, -1, 0, 1, 2, count / 2, count - 1, count, count + 1, 32767, INT32_MAX,
                                  chosen};
    for (const std::int64_t from : froms) {
        const StoreResult<std::optional<Slot>> got = store.firstFreeSlot(static_cast<Slot>(from));
        const std::optional<std::int32_t> want = referenceFirstFree(planet, from);
        FUZZ_CHECK(got.ok() && *got == want,
                   std::string(phase) + ": firstFreeSlot from " + str(from) + " gave " +
                       (!got.ok() ? std::string(describe(got.status()))
                                  : got->has_value() ? str(**got) : std::string("none")) +
                       ", expected " + (want ? str(*want) : std::string("none")));
    }
    // The call without an argument has to mean the search from slot 1.
    const StoreResult<std::optional<Slot>> firstFree = store.firstFreeSlot();
    FUZZ_CHECK(firstFree.ok() && *firstFree == referenceFirstFree(planet, 1),
               std::string(phase) + ": firstFreeSlot() is not the first free slot from 1");
    checkNoWrites(phase);
    checkNoLockHeld(phase);
    checkUnchanged(expected(), phase);
}

// ---------------------------------------------------------------------------
// The count and the report only read.

void StoreRun::wandererCount() {
    // Also runs without TWPLAN.DAT, where the count shown has to be 0.
    FuzzConsole keyboard;
    const std::int16_t count = showWandererCount(keyboard.console, game_).count;
    const std::size_t want = s_.planetPresent ? existingWanderers(*planetFile_).size() : 0;
    // At most 32767 records are counted, so the number fits 16 bits; the test for a negative count
    // keeps one from being cast to a huge size.
    FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == want,
               "showWandererCount gave " + str(count) + ", expected " + str(static_cast<std::int64_t>(want)));
    {
        PlanetStore store(game_);
        const WandererCount counted = countWanderers(store);
        if (s_.planetPresent) {
            FUZZ_CHECK(counted.result.isDone() && counted.shown && static_cast<std::size_t>(*counted.shown) == want,
                       "countWanderers gave " + (counted.shown ? str(*counted.shown) : counted.result.problem));
        } else {
            // The failure has to be reported and a 0 shown all the same: an empty `shown` does not
            // equal 0 and would fail here.
            FUZZ_CHECK(counted.result.problem == "TWPLAN.DAT: No such file or directory" && counted.shown == 0,
                       "countWanderers without TWPLAN.DAT");
        }
    }
    checkNoWrites("wanderer count");
    checkNoLockHeld("wanderer count");
    checkUnchanged(expected(), "wanderer count");
}

// Writes the report twice, silent and then interactive, so the second run meets the KESTRUM.RPT of
// the first when there is one.
void StoreRun::locationReport() {
    for (const std::int16_t silent : {1, 0}) {
        FuzzConsole keyboard;
        keyboard.platform.keepNotes();
        // One key is queued for both forms: the interactive one must use it up, the silent one
        // must leave it.
        keyboard.platform.queueKey('x');
        const ScreenCells before = keyboard.console.cells();
        const Outcome written =
            writeLocationReport(keyboard.console, game_, silent != 0 ? ReportForm::silent : ReportForm::interactive)
                .outcome;
        FUZZ_CHECK(written == (s_.planetPresent ? Outcome::done : Outcome::failed),
                   "writeLocationReport gave " + str(static_cast<int>(written)));
        FUZZ_CHECK(keyboard.console.cells() == before, "the report's box stayed on the screen");
        // Only the interactive form waits for a key, after "Done." or a failure alike.
        FUZZ_CHECK(keyboard.platform.pendingKeys() == (silent != 0 ? 1u : 0u),
                   "the report read the wrong number of keys");
        // Expected of the silent form as well, once for each report written.
        FUZZ_CHECK(keyboard.platform.notedCount("Done.") == (s_.planetPresent ? 1u : 0u),
                   "the report said \"Done.\" " + str(static_cast<std::int64_t>(
                                                     keyboard.platform.notedCount("Done."))) +
                       " times");
        if (s_.planetPresent) {
            checkReport("location report");
        }
        checkNoWrites("location report");
        checkNoLockHeld("location report");
        checkUnchanged(expected(), "location report");
    }
}

void StoreRun::finish() {
    if (s_.planetPresent) {
        storeSearches("final searches");
    }
    wandererCount();
}

// The variable is read at the first call and the answer kept for the life of the process.
void StoreRun::trace(const char* phase) const {
    static const bool on = std::getenv("ORBITRANT_FUZZ_TRACE") != nullptr;
    if (!on) {
        return;
    }
    // The dash marks a missing TWPLAN.DAT, as against a file with a count of 0.
    std::string existing = "-";
    std::string free = "-";
    if (planetFile_) {
        existing = str(static_cast<std::int64_t>(existingWanderers(*planetFile_).size()));
        free = str(static_cast<std::int64_t>(freeSlots(*planetFile_).size()));
    }
    std::fprintf(stderr, "%-16s records %d, existing wanderers %s, free slots %s, ZORVELIX.DAT %s, BAK %s\n", phase,
                 static_cast<int>(count_), existing.c_str(), free.c_str(), sizeOf(regenFile_).c_str(),
                 backupIsRegen_ ? "linked" : sizeOf(backupFile_).c_str());
}

}  // namespace orbitrant::fuzzing
