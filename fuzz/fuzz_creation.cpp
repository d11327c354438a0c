// The creation of one wanderer and of a batch (its count typed, its names
// from a list file or not), run on data files made from arbitrary bytes
// (input: store_input.h). Creation writes the first slots still free when it
// writes, and only them, with a new wanderer and a copy of the default
// settings. The game may take the slot a creation is about to plant into:
// the creation then plants into the next free one.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/input.h"
#include "screens/wanderer_creator.h"
#include "store/records.h"
#include "store_run.h"

using namespace orbitrant;
using namespace orbitrant::fuzzing;

namespace {

// Runs the wanderer creator twice on the same data files, first for one wanderer and then for a
// batch, and compares the outcome with a model kept beside them. planetFile_ and regenFile_ are
// that model, so the batch starts from what the single creation and the game left. Each creation
// works out the slots it expects from the model, applies the slot the game took, and only then
// lets checkCreation compare the files slot by slot and take them over as the new model. The
// numbers of a new wanderer are random, so checkNewWanderer holds them to ranges.
class CreationRun : public StoreRun {
public:
    using StoreRun::StoreRun;
    void all();

private:
    void createOne();
    void createBatch();
};

// The order matters: createBatch() finds its free slots in planetFile_ as createOne() leaves it.
void CreationRun::all() {
    setUp();
    trace("files");
    firstStore();
    trace("first store");
    createOne();
    trace("create one");
    createBatch();
    trace("create batch");
    finish();
}

// The prepared record in `record`: the fields every creation sets.
void checkNewWanderer(const std::uint8_t* record, std::int16_t sectors, const std::string& name, const char* phase) {
    const std::string where = std::string(phase) + ": new wanderer ";
    // Byte 0 holds the length and the characters follow from byte 1, so "Wanderer" is an 8 and
    // then bytes 1 to 8. What lies between the end of the name and byte 42 is not compared.
    FUZZ_CHECK(record[0] == name.size() && std::memcmp(record + 1, name.data(), name.size()) == 0,
               where + "has the wrong name");
    FUZZ_CHECK(record[42] == 11 && std::equal(CreatorMarker.begin(), CreatorMarker.end(), record + 43) &&
                   record[62] == 0,
               where + "without the creator marker alone");
    const std::uint8_t creation[] = {0xBD, 0xE8, 0x10, 0x05};
    FUZZ_CHECK(std::memcmp(record + 84, creation, 4) == 0, where + "with wrong creation bytes");
    FUZZ_CHECK(record[115] < 7, where + "kind " + str(record[115]));
    // The upper bound is inclusive: with 1000 sectors, 1 and 1000 pass while 0 and 1001 fail.
    FUZZ_CHECK(i16(record + 121) >= 1 && i16(record + 121) <= sectors, where + "in sector " + str(i16(record + 121)));
    // Three 32-bit numbers side by side, each from 250 to 499; the upper bound here and in the two
    // checks below is exclusive.
    for (const std::size_t offset : {100u, 104u, 108u}) {
        FUZZ_CHECK(i32(record + offset) >= 250 && i32(record + offset) < 500, where + "stock out of range");
    }
    FUZZ_CHECK(i32(record + 116) >= 500 && i32(record + 116) < 750, where + "fighters out of range");
    for (const std::size_t offset : {88u, 92u, 96u}) {
        FUZZ_CHECK(i32(record + offset) >= 0 && i32(record + offset) < 50, where + "colonists out of range");
    }
    FUZZ_CHECK(record[112] == 0 && record[113] == 0 && record[114] == 0 && record[120] == 1 && record[123] == 1 &&
                   record[124] == 0 && record[125] == 0 && i16(record + 126) == 0 && i16(record + 128) == 0 &&
                   i16(record + 138) == 0,
               where + "with a wrong fixed byte");
    const std::uint8_t zeros[8] = {};
    FUZZ_CHECK(std::memcmp(record + 130, zeros, 8) == 0, where + "with credits");
}

// Checks a creation that should have planted in `slots` (named `names`) and
// nothing else, then takes the files as they now stand.
void checkCreation(const Bytes& planetBefore, const Bytes& regenBefore, const std::vector<std::int32_t>& slots,
                   const std::vector<std::string>& names, std::int16_t sectors, const char* phase,
                   Bytes& planetAfter, Bytes& regenAfter) {
    const Files now = currentFiles();
    // Equal lengths come first because the loop below uses offsets worked out from the old files
    // to read the new ones.
    FUZZ_CHECK(now.planet && now.regen && now.planet->size() == planetBefore.size() &&
                   now.regen->size() == regenBefore.size(),
               std::string(phase) + ": a data file changed its length");
    const std::int32_t count = recordCount(planetBefore);
    // Starts at slot 0, so the default record is held to the same rule as the others: unless it is
    // listed in `slots`, it must not change.
    for (std::int32_t slot = 0; slot < count; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        const std::size_t regenAt = static_cast<std::size_t>(slot) * kRegen;
        const auto planted = std::find(slots.begin(), slots.end(), slot);
        if (planted == slots.end()) {
            FUZZ_CHECK(std::memcmp(planetBefore.data() + at, now.planet->data() + at, kPlanet) == 0,
                       std::string(phase) + ": slot " + str(slot) + " changed");
            FUZZ_CHECK(std::memcmp(regenBefore.data() + regenAt, now.regen->data() + regenAt, kRegen) == 0,
                       std::string(phase) + ": settings of slot " + str(slot) + " changed");
            continue;
        }
        // The position in `slots` picks the name: with slots {3, 5, 8}, slot 5 is at index 1 and
        // must carry names[1]. `names` therefore needs at least as many entries as `slots`.
        checkNewWanderer(now.planet->data() + at, sectors, names[static_cast<std::size_t>(planted - slots.begin())],
                         phase);
        // Every planet of one creation has the same prepared bytes.
        const std::size_t firstAt = static_cast<std::size_t>(slots.front()) * kRecord;
        // The comparison starts at byte 84, behind the name and the marker, because the names of a
        // batch may differ.
        FUZZ_CHECK(std::memcmp(now.planet->data() + firstAt + 84, now.planet->data() + at + 84, kPlanet - 84) == 0,
                   std::string(phase) + ": planets of one batch differ");
        FUZZ_CHECK(std::memcmp(regenBefore.data(), now.regen->data() + regenAt, kRegen) == 0,
                   std::string(phase) + ": new wanderer's settings are not record 0");
    }
    // The random values cannot be foretold, so the bytes on file become the model once they have
    // passed the checks.
    planetAfter = *now.planet;
    regenAfter = *now.regen;
}

void CreationRun::createOne() {
    FuzzConsole keyboard;
    const ScreenCells before = keyboard.console.cells();
    files_.letGameTakeNextSlot(s_.gameTakesSlot);
    Outcome result = Outcome::done;
    {
        // The inner scope ends the creator before anything is checked, so the screen and the files
        // are judged after its destructor has run.
        WandererCreator creator(keyboard.console, game_, random_);
        result = creator.createWanderer(CreationMode::one);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    const std::optional<std::int32_t> taken = files_.takenSlot();
    files_.letGameTakeNextSlot(false);
    FUZZ_CHECK(keyboard.console.cells() == before, "the creation's box stayed on the screen");
    // planetFile_ still describes the file before this creation, so these are the slots that were
    // free when it began.
    std::vector<std::int32_t> free = s_.planetPresent ? freeSlots(*planetFile_) : std::vector<std::int32_t>{};
    const bool tries = s_.planetPresent && sectorCountUsable() && !free.empty();
    // The game can only get in the way of a creation that reaches a slot, and it then takes the
    // first free one. With slots 4 and 9 free it takes 4, and the wanderer belongs in 9.
    const std::optional<std::int32_t> takenWanted =
        s_.gameTakesSlot && tries ? std::optional<std::int32_t>(free.front()) : std::nullopt;
    FUZZ_CHECK(taken == takenWanted, "create one: the creation locked slot " +
                                         (taken ? str(*taken) : std::string("none")) + " first, expected " +
                                         (takenWanted ? str(*takenWanted) : std::string("none")));
    // The game's change goes into the model before planetBefore is copied from it; otherwise
    // checkCreation would report the taken slot as changed.
    if (taken) {
        (*planetFile_)[static_cast<std::size_t>(*taken) * kRecord + 123] = kTakenByGame;
        free.erase(free.begin());
    }
    const bool plants = tries && !free.empty();
    // A missing planet file or an unusable sector count is a failure. With both in order, having
    // no slot left is nothingToDo, whether the file was full from the start or the game took the
    // last free slot.
    const Outcome wanted =
        plants ? Outcome::done : (tries || (s_.planetPresent && sectorCountUsable()) ? Outcome::nothingToDo : Outcome::failed);
    FUZZ_CHECK(result == wanted, "createWanderer(one) gave " + str(static_cast<int>(result)) + ", expected " +
                                     str(static_cast<int>(wanted)));
    if (!plants) {
        checkNoWrites("create one refused");
        checkNoLockHeld("create one refused");
        checkUnchanged(expected(), "create one refused");
        return;
    }
    checkFrame("create one");
    // Copies are needed because checkCreation overwrites planetFile_ and regenFile_, while
    // checkWritesWithinChanges below still needs the old bytes.
    const Bytes planetBefore = *planetFile_;
    const Bytes regenBefore = *regenFile_;
    checkCreation(planetBefore, regenBefore, {free.front()}, {"Wanderer"}, *sectorCountOf(s_.config), "create one",
                  *planetFile_, *regenFile_);
    checkWritesWithinChanges(planetBefore, regenBefore, "create one");
    checkNoLockHeld("create one");
    checkUnchanged(expected(), "create one");
}

void CreationRun::createBatch() {
    FuzzConsole keyboard;
    FuzzPlatform& platform = keyboard.platform;
    platform.queueText(s_.countKeys);
    platform.queueKey(13);
    // The same keys go to the reference reader, so the expected count comes from what was typed
    // and not from the creator. Both key sequences must stay alike, including the closing Enter
    // (13).
    std::vector<int> typed(s_.countKeys.begin(), s_.countKeys.end());
    typed.push_back(13);
    KeyScript countModel(typed);
    // A count from 0 to 999 is taken. Anything else is refused, and the keys
    // that follow (the answer, the list's name) are typed into the count
    // until the keys run out, which cancels it: nothing is planted.
    const std::optional<std::int32_t> typedCount = parseTypedNumber(referenceReadEntry(countModel, 3).text).number();
    // Refused input and a typed 0 both become 0, which makes `tries` false below: 42 stays 42,
    // while -5 gives 0. The limit of 999 also keeps the cast within 16 bits.
    const std::int16_t count =
        typedCount && *typedCount >= 0 && *typedCount <= 999 ? static_cast<std::int16_t>(*typedCount) : 0;
    // Keys are queued in the order the prompts use them: count, answer, then the list's name,
    // which is queued only after a "y".
    platform.queueText(s_.useList ? "y" : "n");
    if (s_.useList) {
        platform.queueText(kListName);
        platform.queueKey(13);
    }
    const ScreenCells before = keyboard.console.cells();
    files_.letGameTakeNextSlot(s_.gameTakesSlot);
    Outcome result = Outcome::done;
    {
        WandererCreator creator(keyboard.console, game_, random_);
        result = creator.createWanderer(CreationMode::batch);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    const std::optional<std::int32_t> taken = files_.takenSlot();
    files_.letGameTakeNextSlot(false);
    FUZZ_CHECK(keyboard.console.cells() == before, "the batch creation's box stayed on the screen");
    // Unlike a single creation, a batch that plants nothing still ends as done, be it for a count
    // of 0, a cancelled count or a full file.
    const Outcome batchWanted =
        !s_.planetPresent || !sectorCountUsable() ? Outcome::failed : Outcome::done;
    FUZZ_CHECK(result == batchWanted, "createWanderer(batch) gave " + str(static_cast<int>(result)));
    std::vector<std::int32_t> free = s_.planetPresent ? freeSlots(*planetFile_) : std::vector<std::int32_t>{};
    // A count of 0 never reaches a slot, so the game is not expected to take one either.
    const bool tries = s_.planetPresent && sectorCountUsable() && count > 0 && !free.empty();
    const std::optional<std::int32_t> takenWanted =
        s_.gameTakesSlot && tries ? std::optional<std::int32_t>(free.front()) : std::nullopt;
    FUZZ_CHECK(taken == takenWanted, "create batch: the creation locked slot " +
                                         (taken ? str(*taken) : std::string("none")) + " first, expected " +
                                         (takenWanted ? str(*takenWanted) : std::string("none")));
    if (taken) {
        (*planetFile_)[static_cast<std::size_t>(*taken) * kRecord + 123] = kTakenByGame;
        free.erase(free.begin());
    }
    if (!tries) {
        checkNoWrites("create batch refused");
        checkNoLockHeld("create batch refused");
        checkUnchanged(expected(), "create batch refused");
        return;
    }
    // Cut to the count only after the game's slot has been removed, so a lost slot is replaced by
    // the next free one: with 2, 5, 7 and 9 free, 2 taken and a count of 2, the batch belongs in 5
    // and 7. A count above the free slots fills them all.
    std::vector<std::int32_t> slots = free;
    if (slots.size() > static_cast<std::size_t>(count)) {
        slots.resize(static_cast<std::size_t>(count));
    }
    // Names from the list while it lasts; the rest are "Wanderer".
    const std::vector<std::string> listed = s_.useList ? referenceListNames(s_.list) : std::vector<std::string>{};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        names.push_back(i < listed.size() ? listed[i] : "Wanderer");
    }
    // Checked ahead of the empty case, so it also covers a batch whose only free slot went to the
    // game; createOne() returns before its frame check in that case.
    checkFrame("create batch");
    // Must return here, since checkCreation would find no planted slot to check and the files
    // should hold nothing new but the game's byte.
    if (slots.empty()) {
        checkNoWrites("create batch without room");
        checkUnchanged(expected(), "create batch without room");
        return;
    }
    const Bytes planetBefore = *planetFile_;
    const Bytes regenBefore = *regenFile_;
    checkCreation(planetBefore, regenBefore, slots, names, *sectorCountOf(s_.config), "create batch", *planetFile_,
                  *regenFile_);
    checkWritesWithinChanges(planetBefore, regenBefore, "create batch");
    checkNoLockHeld("create batch");
    checkUnchanged(expected(), "create batch");
}

}  // namespace

// libFuzzer calls this for each input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runStoreInput<CreationRun>(data, size);
}
