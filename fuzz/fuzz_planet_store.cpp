// The store's own operations, run on data files made from arbitrary bytes
// (input: store_input.h): the first store brings ZORVELIX.DAT into line,
// rebuilding it and setting it aside when its length is wrong; a store
// without TWPLAN.DAT answers every operation with the reason; reads of every
// slot and of slots beyond the file, passes that only read, changes of
// nothing (which write nothing), changes of a byte of its own (which write
// that byte and nothing else), and the searches for wanderers and free slots.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rules/status_texts.h"
#include "store/planet_store.h"
#include "store/records.h"
#include "store_run.h"

using namespace orbitrant;
using namespace orbitrant::fuzzing;

namespace {

// Runs one store through reads, passes and changes, and compares every answer with in-memory
// copies of the two data files. The copies, planetFile_ and regenFile_, are the reference: reads
// are matched against their bytes, and ownChanges updates them together with the files. Every step
// ends by checking the write log, the locks or the file contents, so a step that leaves a stray
// write or lock behind fails close to its cause. The reading steps come first, then the changes
// that must write nothing, and last the changes that do write, which put the files back before the
// searches run.
class PlanetStoreRun : public StoreRun {
public:
    using StoreRun::StoreRun;
    void all();

private:
    // Each of these works on the store that firstStore hands to the callback and leaves the file
    // contents as it found them. A new step has to do the same, because the later ones still
    // compare with planetFile_ and regenFile_.
    void closedStore(PlanetStore& store);
    void reads(PlanetStore& store);
    void sessionReads(PlanetStore& store);
    void changesOfNothing(PlanetStore& store);
    void ownChanges(PlanetStore& store);
};

void PlanetStoreRun::all() {
    setUp();
    trace("files");
    firstStore([&](PlanetStore& store) {
        // Without TWPLAN.DAT there is no planet copy to compare with, so the other steps, which
        // dereference planetFile_, must not run.
        if (!s_.planetPresent) {
            closedStore(store);
            return;
        }
        reads(store);
        sessionReads(store);
        changesOfNothing(store);
        ownChanges(store);
    });
    trace("first store");
    // The searches run outside the callback, after ownChanges has restored both files, so they see
    // the same records as the reads did.
    if (s_.planetPresent) {
        storeSearches("searches");
    }
}

// A store without TWPLAN.DAT answers every operation with the reason and
// runs nothing.
void PlanetStoreRun::closedStore(PlanetStore& store) {
    // The status has to be this exact one; another failure status counts as wrong too. The second
    // argument only names the operation in the message.
    const auto missing = [](StoreStatus status, const char* what) {
        FUZZ_CHECK(status == StoreStatus::planetFileMissing,
                   std::string("without TWPLAN.DAT, ") + what + " answered " + std::string(describe(status)));
    };
    missing(store.planetCount().status(), "planetCount");
    missing(store.readPair(0).status(), "readPair(0)");
    missing(store.firstFreeSlot().status(), "firstFreeSlot");
    missing(store.findWanderer(1, Direction::forward, WandererFilter::existing).status(), "findWanderer");
    missing(store.findWanderer(3, Direction::backward, WandererFilter::destroyedToo).status(), "findWanderer");
    // Shared by the two callbacks below and checked once after both calls, so it catches either of
    // them being run even when the status returned is the right one.
    bool ran = false;
    missing(store.changePair(0, [&](RecordPair&) {
                     ran = true;
                     return ChangeVerdict::apply;
                 }).status(),
            "changePair");
    missing(store.plant(RecordPair{}).status(), "plant");
    missing(store.withAllRecords(LockKind::exclusive,
                                 [&](RecordSession&) {
                                     ran = true;
                                     return StoreResult<>();
                                 })
                .status(),
            "withAllRecords");
    FUZZ_CHECK(!ran, "a store without TWPLAN.DAT ran a change");
    checkNoWrites("store without TWPLAN.DAT");
    checkUnchanged(expected(), "store without TWPLAN.DAT");
}

// Every slot reads as its bytes on file; a slot outside the file is gone.
void PlanetStoreRun::reads(PlanetStore& store) {
    const StoreResult<Slot> count = store.planetCount();
    // The ok() test comes first so that the count is dereferenced only when there is one; the
    // message makes the same distinction and shows the status instead.
    FUZZ_CHECK(count.ok() && *count == count_,
               "planetCount gave " + (count.ok() ? str(*count) : std::string(describe(count.status()))) +
                   ", expected " + str(count_));
    const Bytes& planet = *planetFile_;
    const Bytes& regen = *regenFile_;
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const StoreResult<RecordPair> pair = store.readPair(slot);
        FUZZ_CHECK(pair.ok(), "readPair of slot " + str(slot) + ": " + std::string(describe(pair.status())));
        // The decoded record is encoded again and compared as bytes, so this also shows that
        // decoding and encoding lose nothing, whatever the fuzzer put in the fields. Only the
        // kPlanet bytes of the record are compared, although records lie kRecord bytes apart in
        // the file.
        FUZZ_CHECK(std::memcmp(planetImage(pair->planet).data(), recordAt(planet, slot), kPlanet) == 0,
                   "readPair of slot " + str(slot) + " gave other planet bytes");
        FUZZ_CHECK(std::memcmp(regenImage(pair->regen).data(), regenRecordAt(regen, slot), kRegen) == 0,
                   "readPair of slot " + str(slot) + " gave other settings bytes");
    }
    // The values sit on both sides of the limits: below zero, just past the last record, around
    // the 16-bit limit and at the ends of the 32-bit range. They are held in 64 bits so that
    // count_ + 1 cannot overflow.
    for (const std::int64_t slot : {std::int64_t{INT32_MIN}, std::int64_t{-32768}, std::int64_t{-1},
                                    std::int64_t{count_}, std::int64_t{count_} + 1, std::int64_t{32766},
                                    std::int64_t{32767}, std::int64_t{32768}, std::int64_t{INT32_MAX}}) {
        // Some of the fixed values can be real slots in a large enough file: with count_ at 32767,
        // slot 32766 exists and is skipped, while 32767 is tested.
        if (slot >= 0 && slot < count_) {
            continue;
        }
        const auto s = static_cast<Slot>(slot);
        const StoreResult<RecordPair> pair = store.readPair(s);
        FUZZ_CHECK(pair.status() == StoreStatus::slotGone,
                   "readPair of slot " + str(slot) + " beyond the records: " + std::string(describe(pair.status())));
        // Declared inside the loop so that each slot starts with false. The refusal must come
        // before the change function is called, not after it.
        bool ran = false;
        const StoreResult<ChangeVerdict> changed = store.changePair(s, [&](RecordPair&) {
            ran = true;
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(changed.status() == StoreStatus::slotGone && !ran,
                   "changePair of slot " + str(slot) + " beyond the records: " +
                       std::string(describe(changed.status())));
    }
    checkNoWrites("reads");
    checkNoLockHeld("reads");
    checkUnchanged(expected(), "reads");
}

// A pass visits the wanderers from slot 1, in order, with their bytes on file.
void PlanetStoreRun::sessionReads(PlanetStore& store) {
    const Bytes& planet = *planetFile_;
    const Bytes& regen = *regenFile_;
    // Stands in for the settings in the passes that skip reading them: their pairs must carry the
    // built-in defaults, not leftover or zeroed bytes.
    const Bytes defaults = builtInDefaultsImage();
    for (const WandererFilter filter : {WandererFilter::existing, WandererFilter::destroyedToo}) {
        // This flag chooses both the lock and the reading: settings are read under an exclusive
        // lock, and skipped under a shared one. With the two filters that makes four passes.
        for (const bool withRegen : {false, true}) {
            const std::vector<std::int32_t> want = wanderers(planet, filter == WandererFilter::existing);
            std::vector<std::int32_t> got;
            const std::string what = std::string("a pass over ") +
                                     (filter == WandererFilter::existing ? "existing" : "all") + " wanderers" +
                                     (withRegen ? " with settings" : "");
            const StoreStatus status = store.withAllRecords(
                withRegen ? LockKind::exclusive : LockKind::shared, [&](RecordSession& session) {
                    FUZZ_CHECK(session.slotCount() == count_, what + ": slotCount " + str(session.slotCount()));
                    // Asked from inside the pass, while the lock is held. A shared pass must show
                    // some lock but not an exclusive one, so a pass that locks too strongly fails
                    // just like one that does not lock.
                    FUZZ_CHECK(probe_.exclusive(0, 0) == withRegen && probe_.anyLock(0, 0),
                               what + " without its lock of the whole of TWPLAN.DAT");
                    const RegenReading reading = withRegen ? RegenReading::read : RegenReading::skipped;
                    return session.forEachWanderer(filter, reading, [&](Slot slot, const RecordPair& pair) {
                        FUZZ_CHECK(slot >= 1 && slot < count_, what + " visited slot " + str(slot));
                        got.push_back(slot);
                        FUZZ_CHECK(std::memcmp(planetImage(pair.planet).data(), recordAt(planet, slot), kPlanet) == 0,
                                   what + ": other planet bytes for slot " + str(slot));
                        const std::uint8_t* regenRecord = withRegen ? regenRecordAt(regen, slot) : defaults.data();
                        FUZZ_CHECK(std::memcmp(regenImage(pair.regen).data(), regenRecord, kRegen) == 0,
                                   what + ": other settings bytes for slot " + str(slot));
                    });
                }).status();
            FUZZ_CHECK(status == StoreStatus::done, what + ": " + std::string(describe(status)));
            // Comparing the whole lists catches a wrong order, a slot visited twice and a slot
            // left out, even when the two sizes in the message agree.
            FUZZ_CHECK(got == want, what + " visited " + str(static_cast<std::int64_t>(got.size())) +
                                        " slots, expected " + str(static_cast<std::int64_t>(want.size())));
        }
    }
    // The pass answers what its work answers.
    const StoreStatus passed = store.withAllRecords(LockKind::shared, [](RecordSession&) -> StoreResult<> {
                                        StoreFailure failed;
                                        failed.status = StoreStatus::readFailed;
                                        return failed;
                                    }).status();
    FUZZ_CHECK(passed == StoreStatus::readFailed, "withAllRecords did not answer its work's status");
    checkNoWrites("passes");
    checkNoLockHeld("passes");
    checkUnchanged(expected(), "passes");
}

// Changes that change nothing write nothing: a change function that leaves
// the pair alone, one that puts each record's own bytes back, one that
// declines, and the same in a pass.
void PlanetStoreRun::changesOfNothing(PlanetStore& store) {
    const Bytes& planet = *planetFile_;
    const Bytes& regen = *regenFile_;
    // Decodes a fresh pair from the in-memory copies on each call, so a callback that alters its
    // pair cannot affect what later comparisons use.
    const auto own = [&](std::int32_t slot) {
        return RecordPair{PlanetRecord::decode(recordAt(planet, slot)),
                          RegenRecord::decode(regenRecordAt(regen, slot))};
    };
    // With no records the loop starts at -1 and does not run.
    for (std::int32_t slot = count_ - 1; slot >= 0; --slot) {
        const std::string where = "changePair of slot " + str(slot);
        const StoreResult<ChangeVerdict> left = store.changePair(slot, [&](RecordPair& onFile) {
            // By their bytes: credits may hold a NaN, which equals nothing.
            FUZZ_CHECK(planetImage(onFile.planet) == planetImage(own(slot).planet) &&
                           regenImage(onFile.regen) == regenImage(own(slot).regen),
                       where + " was given other bytes than on file");
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(left.ok() && *left == ChangeVerdict::apply, where + " that changes nothing failed");
        // Here the pair is assigned as a whole, so the store has to find out from the content that
        // nothing changed. A comparison by field values would see a NaN in credits as a change and
        // cause a write, which checkNoWrites below would report.
        const StoreResult<ChangeVerdict> again = store.changePair(slot, [&](RecordPair& onFile) {
            onFile = own(slot);
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(again.ok() && *again == ChangeVerdict::apply, where + " with its own bytes failed");
        // The pair is really altered before declining, so this shows that the verdict decides, not
        // the state of the pair. One check of the write log after the loop covers all three kinds
        // of change.
        const StoreResult<ChangeVerdict> declined = store.changePair(slot, [&](RecordPair& onFile) {
            onFile.planet.active ^= 1;
            onFile.regen.revive ^= 1;
            return ChangeVerdict::decline;
        });
        FUZZ_CHECK(declined.ok() && *declined == ChangeVerdict::decline, where + " that declines failed");
    }
    checkNoWrites("changes of nothing");
    checkUnchanged(expected(), "changes of nothing");

    std::vector<std::int32_t> visited;
    const StoreStatus passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
        const StoreResult<> read = session.forEachWanderer(
            WandererFilter::destroyedToo, RegenReading::read, [&](Slot slot, const RecordPair& before) {
                // session.change is called while the visit is still going on; the comparison of
                // visited with the wanderers after the pass shows that this does not disturb the
                // visit.
                visited.push_back(slot);
                FUZZ_CHECK(session.change(slot, before, before).status() == StoreStatus::done,
                           "a pass's change of nothing in slot " + str(slot) + " failed");
                FUZZ_CHECK(session.change(slot, before, own(slot)).status() == StoreStatus::done,
                           "a pass's change to its own bytes in slot " + str(slot) + " failed");
            });
        // Covers the slots that the visit leaves out as well: slot 0 and the records that are not
        // wanderers.
        for (std::int32_t slot = 0; slot < count_; ++slot) {
            FUZZ_CHECK(session.change(slot, own(slot), own(slot)).status() == StoreStatus::done,
                       "a pass's change of nothing in slot " + str(slot) + " failed");
        }
        // Flushed explicitly so that its own status is checked; the status of the pass itself is
        // the one of the visit, returned at the end.
        FUZZ_CHECK(session.flush().status() == StoreStatus::done, "a pass's flush of nothing failed");
        // Before and after are the same pair here, so the slot must be checked before the shortcut
        // for equal pairs; otherwise the answer would be done instead of slotGone.
        for (const std::int64_t slot : {std::int64_t{-1}, std::int64_t{count_}, std::int64_t{INT32_MAX}}) {
            const RecordPair pair{};
            FUZZ_CHECK(session.change(static_cast<Slot>(slot), pair, pair).status() == StoreStatus::slotGone,
                       "a pass's change of slot " + str(slot) + " beyond the records");
        }
        return read;
    }).status();
    FUZZ_CHECK(passed == StoreStatus::done, "a pass of changes of nothing: " + std::string(describe(passed)));
    FUZZ_CHECK(visited == wanderers(planet, false), "a pass of changes of nothing visited other slots");
    checkNoWrites("a pass of changes of nothing");
    checkNoLockHeld("changes of nothing");
    checkUnchanged(expected(), "a pass of changes of nothing");
}

// A change of one planet byte and one settings byte writes exactly those two
// bytes, the settings first; changing them back restores the files. Once by
// changePair, once in a pass.
void PlanetStoreRun::ownChanges(PlanetStore& store) {
    // Also keeps the remainder below from dividing by zero.
    if (count_ == 0) {
        return;
    }
    // Remainders bring the input's numbers into range: chosenSlot 7 with 5 records gives slot 2.
    // The one changeOffset is reduced separately for each record, so the two bytes can have
    // different offsets.
    const std::int32_t slot = s_.chosenSlot % count_;
    const std::size_t planetByte = s_.changeOffset % kPlanet;
    const std::size_t regenByte = s_.changeOffset % kRegen;
    // Flips bits in the encoded bytes rather than in fields, so any byte of either record can be
    // the one changed. Exclusive or undoes itself: with changeBits 0x01, 0x41 becomes 0x40 and
    // then 0x41 again. The bits must not be all zero, or nothing would change and the two writes
    // expected below would not happen.
    const auto flipped = [&](const RecordPair& pair) {
        std::array<std::uint8_t, kPlanet> planet = planetImage(pair.planet);
        std::array<std::uint8_t, kRegen> regen = regenImage(pair.regen);
        planet[planetByte] ^= s_.changeBits;
        regen[regenByte] ^= s_.changeBits;
        return RecordPair{PlanetRecord::decode(planet.data()), RegenRecord::decode(regen.data())};
    };
    const Bytes planetBefore = *planetFile_;
    const Bytes regenBefore = *regenFile_;
    Bytes planetChanged = planetBefore;
    Bytes regenChanged = regenBefore;
    // The two files have different strides: kRecord in the planet file, kRegen in the settings
    // file. checkWrites computes its offsets in the same way.
    planetChanged[static_cast<std::size_t>(slot) * kRecord + planetByte] ^= s_.changeBits;
    regenChanged[static_cast<std::size_t>(slot) * kRegen + regenByte] ^= s_.changeBits;
    const auto checkWrites = [&](const char* phase) {
        const std::vector<LoggedWrite> writes = files_.takeWrites();
        // The size is tested first, so the two entries are indexed only when they exist. Two
        // writes are expected in every round, so the log taken here must hold those of the latest
        // change alone.
        const bool exact = writes.size() == 2 && writes[0].file == kRegenName &&
                           writes[0].offset == static_cast<off_t>(slot * kRegen + regenByte) &&
                           writes[0].length == 1 && writes[1].file == kPlanetName &&
                           writes[1].offset == static_cast<off_t>(slot * kRecord + planetByte) &&
                           writes[1].length == 1;
        std::string seen;
        for (const LoggedWrite& write : writes) {
            seen += " " + write.file + "@" + str(write.offset) + "+" + str(static_cast<std::int64_t>(write.length));
        }
        FUZZ_CHECK(exact, std::string(phase) + " of slot " + str(slot) + " byte " +
                              str(static_cast<std::int64_t>(planetByte)) + " and settings byte " +
                              str(static_cast<std::int64_t>(regenByte)) + " wrote:" + seen);
        checkNoLockHeld(phase);
    };
    // Moves the reference copies along with the files. It has to run before checkUnchanged, which
    // would otherwise take the intended change for damage.
    const auto setFiles = [&](const Bytes& planet, const Bytes& regen) {
        planetFile_ = planet;
        regenFile_ = regen;
    };

    // The first round flips the bytes and the second flips them back through the same function, so
    // each round is a real change with its own two writes.
    for (const bool forth : {true, false}) {
        const StoreResult<ChangeVerdict> changed = store.changePair(slot, [&](RecordPair& onFile) {
            onFile = flipped(onFile);
            return ChangeVerdict::apply;
        });
        FUZZ_CHECK(changed.ok() && *changed == ChangeVerdict::apply,
                   "changePair of one byte failed: " + std::string(describe(changed.status())));
        checkWrites("changePair of one byte");
        forth ? setFiles(planetChanged, regenChanged) : setFiles(planetBefore, regenBefore);
        checkUnchanged(expected(), "changePair of one byte");
    }
    for (const bool forth : {true, false}) {
        const Bytes& planet = *planetFile_;
        const Bytes& regen = *regenFile_;
        // Decoded before the change and before setFiles, since planet and regen refer to the
        // reference copies that setFiles overwrites. In the second round this is therefore the
        // changed record, and flipping it gives the original.
        const RecordPair before{PlanetRecord::decode(recordAt(planet, slot)),
                                RegenRecord::decode(regenRecordAt(regen, slot))};
        // Nothing is flushed here by hand: the writes must be out by the time withAllRecords
        // returns, because checkWrites looks for them right afterwards and also requires that no
        // lock is left.
        const StoreStatus passed = store.withAllRecords(LockKind::exclusive, [&](RecordSession& session) {
                                            return session.change(slot, before, flipped(before));
                                        }).status();
        FUZZ_CHECK(passed == StoreStatus::done, "a pass's change of one byte: " + std::string(describe(passed)));
        checkWrites("a pass's change of one byte");
        forth ? setFiles(planetChanged, regenChanged) : setFiles(planetBefore, regenBefore);
        checkUnchanged(expected(), "a pass's change of one byte");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runStoreInput<PlanetStoreRun>(data, size);
}
