// The move, unattended and interactive, run on data files made from
// arbitrary bytes (input: store_input.h), with the writes to TWPLAN.DAT
// failing part of the way when the input asks for it. The move changes only
// wanderers, and only their stocks, sector, active byte and moveCleared, by
// the settings of their slot; it rewrites the report. When its writes fail,
// it stops: what was written stays, nothing more is, and the report (written
// before the move, so that there is one to keep) is not rewritten.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "screens/move_screen.h"
#include "store_run.h"

using namespace orbitrant;
using namespace orbitrant::fuzzing;

namespace {

class MoveRun : public StoreRun {
public:
    using StoreRun::StoreRun;
    void all();

private:
    void move();
};

void MoveRun::all() {
    setUp();
    trace("files");
    firstStore();
    trace("first store");
    locationReport();
    move();
    trace("move");
    finish();
}

std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The wanderer of `record` after a move by `regen`, but for its sector;
// false when the move does not take it.
bool movedRecord(std::uint8_t* record, const std::uint8_t* regen) {
    if (record[123] == 0 && i16(regen + 0) != 0) {
        record[123] = 1;
    }
    if (record[123] == 0) {
        return false;
    }
    const bool cumulative = i16(regen + 2) == 2;
    const auto replenish = [&](std::size_t offset, std::int32_t amount, bool add) {
        const std::int32_t value = add ? saturated(std::int64_t{i32(record + offset)} + amount) : amount;
        put32(record + offset, amount < 0 && value < 0 ? 0 : value);
    };
    replenish(100, i32(regen + 4), cumulative);
    replenish(104, i32(regen + 8), cumulative);
    replenish(108, i32(regen + 12), cumulative);
    const std::int32_t colonists = i32(regen + 16);
    if (colonists != 0) {
        for (const std::size_t offset : {88u, 92u, 96u}) {
            replenish(offset, colonists / 3, cumulative);
        }
    }
    replenish(116, i16(regen + 28), i16(regen + 26) == 2);
    double credits;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | record[130 + i];
    }
    std::memcpy(&credits, &bits, sizeof credits);
    const double amount = static_cast<double>(i32(regen + 22));
    credits = i16(regen + 20) == 2 ? credits + amount : amount;
    if (amount < 0 && credits < 0.0) credits = 0.0;
    std::memcpy(&bits, &credits, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        record[130 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    put16(record + 126, 0);
    return true;
}

void MoveRun::move() {
    const bool unattended = !s_.interactiveMove;
    const std::optional<Bytes> reportBefore = readFileIgnoringCase(kReportName);
    const std::optional<FileId> reportIdBefore = identityOf(kReportName);
    if (s_.moveWritesBeforeFailure) {
        files_.failPlanetWritesAfter(*s_.moveWritesBeforeFailure);
    }
    FuzzConsole keyboard;
    keyboard.platform.keepNotes();
    keyboard.platform.queueKey('x');
    const ScreenCells before = keyboard.console.cells();
    const Outcome outcome =
        moveWanderers(keyboard.console, game_, random_, unattended ? MoveForm::unattended : MoveForm::interactive).result.outcome;
    files_.stopFailing();
    FUZZ_CHECK(keyboard.console.cells() == before, "the move's box stayed on the screen");
    FUZZ_CHECK(keyboard.platform.pendingKeys() == (unattended ? 1u : 0u), "the move read the wrong number of keys");
    const bool runs = s_.planetPresent && sectorCountUsable();
    const bool failedWrite = runs && files_.refusedWrites();
    const Outcome wanted = runs && !failedWrite ? Outcome::done : Outcome::failed;
    FUZZ_CHECK(outcome == wanted, "moveWanderers gave " + str(static_cast<int>(outcome)) + ", expected " +
                                      str(static_cast<int>(wanted)));
    // Each message once: "Done." after a move, a problem line after a failed
    // unattended one.
    FUZZ_CHECK(keyboard.platform.notedCount("Done.") == (outcome == Outcome::done ? 1u : 0u),
               "the move said \"Done.\" " + str(static_cast<std::int64_t>(keyboard.platform.notedCount("Done."))) +
                   " times");
    FUZZ_CHECK(keyboard.platform.problems().size() == (unattended && outcome != Outcome::done ? 1u : 0u),
               "the move reported " + str(static_cast<std::int64_t>(keyboard.platform.problems().size())) +
                   " problems");
    if (!runs) {
        checkNoWrites("move refused");
        checkNoLockHeld("move refused");
        checkUnchanged(expected(), "move refused");
        return;
    }
    const std::int16_t sectors = *sectorCountOf(s_.config);
    const std::optional<Bytes> now = readFileIgnoringCase(kPlanetName);
    checkFrame("move");
    // Each moved wanderer as the move makes it, but for the sector, which is
    // random: it is checked for its range and taken as written. A wanderer
    // whose record the move changes whatever its sector must be written,
    // unless the writes failed before it; after a failure nothing more is.
    const Bytes planetBefore = *planetFile_;
    Bytes want = planetBefore;
    std::size_t written = 0;
    std::optional<std::int32_t> firstUnwritten;
    for (std::int32_t slot = 1; slot < count_; ++slot) {
        if (!carriesTheMarker(planetBefore, slot)) {
            continue;
        }
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        Bytes moved(planetBefore.begin() + static_cast<long>(at), planetBefore.begin() + static_cast<long>(at + kPlanet));
        if (!movedRecord(moved.data(), regenRecordAt(*regenFile_, slot))) {
            continue;
        }
        const bool onFileAsBefore = std::memcmp(now->data() + at, planetBefore.data() + at, kPlanet) == 0;
        const bool changedWhateverSector = std::memcmp(moved.data(), planetBefore.data() + at, kPlanet) != 0;
        if (onFileAsBefore && changedWhateverSector) {
            FUZZ_CHECK(failedWrite, "the move did not write slot " + str(slot));
            if (!firstUnwritten) {
                firstUnwritten = slot;
            }
            continue;
        }
        if (!onFileAsBefore) {
            FUZZ_CHECK(!firstUnwritten, "the move wrote slot " + str(slot) + " after its writes failed at slot " +
                                            str(firstUnwritten.value_or(0)));
            ++written;
        }
        // A record on file as before either drew the sector it had (and the
        // move changed nothing else) or, after a failure, may be one that
        // was never written: then its sector is not the move's.
        const std::int16_t sector = i16(now->data() + at + 121);
        FUZZ_CHECK((onFileAsBefore && failedWrite) || (sector >= 1 && sector <= sectors),
                   "the move put slot " + str(slot) + " in sector " + str(sector) + " of " + str(sectors));
        put16(moved.data() + 121, sector);
        std::copy(moved.begin(), moved.end(), want.begin() + static_cast<long>(at));
    }
    if (failedWrite) {
        FUZZ_CHECK(written == *s_.moveWritesBeforeFailure,
                   "the move wrote " + str(static_cast<std::int64_t>(written)) + " records before its writes failed "
                   "after " + str(static_cast<std::int64_t>(*s_.moveWritesBeforeFailure)));
    }
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        if (std::memcmp(want.data() + at, now->data() + at, kPlanet) != 0) {
            std::size_t offset = 0;
            while (want[at + offset] == (*now)[at + offset]) {
                ++offset;
            }
            FUZZ_CHECK(false, "the move left slot " + str(slot) + " (" +
                                  (carriesTheMarker(planetBefore, slot) ? "a wanderer" : "no wanderer") +
                                  ") with a wrong byte at offset " + str(static_cast<std::int64_t>(offset)) +
                                  ": was " + hexOf(recordAt(planetBefore, slot), kPlanet) + " expected " +
                                  hexOf(want.data() + at, kPlanet) + " got " + hexOf(now->data() + at, kPlanet));
        }
    }
    planetFile_ = want;
    checkWritesWithinChanges(planetBefore, *regenFile_, "move");
    checkNoLockHeld("move");
    checkUnchanged(expected(), "move");
    if (failedWrite) {
        FUZZ_CHECK(readFileIgnoringCase(kReportName) == reportBefore && identityOf(kReportName) == reportIdBefore,
                   "the move rewrote KESTRUM.RPT after its writes failed");
    } else {
        checkReport("move");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runStoreInput<MoveRun>(data, size);
}
