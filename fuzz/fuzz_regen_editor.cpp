// The settings editor, for the wanderers and for the defaults, driven by
// arbitrary keys on data files made from arbitrary bytes (input:
// store_input.h). The editor changes settings within their limits, and
// writes only fields that the operator changed; of the planets, only a
// deletion changes anything (bytes 43 and 123 of a wanderer shown, and
// nothing between them that it changes).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "screens/regen_editor.h"
#include "store_run.h"

using namespace orbitrant;
using namespace orbitrant::fuzzing;

namespace {

// The run carries planetFile_ and regenFile_ from step to step as the contents the data files
// should have. Each edit step measures the editor's changes against them and then takes over what
// it accepted, so a later step starts from the edited files.
class RegenEditorRun : public StoreRun {
public:
    using StoreRun::StoreRun;
    void all();

private:
    void editWanderers();
    void editDefaults();
};

// The order matters: the defaults are edited on the files as the wanderer step left them, with its
// deletions and new settings already taken over.
void RegenEditorRun::all() {
    setUp();
    trace("files");
    firstStore();
    trace("first store");
    editWanderers();
    trace("edit wanderers");
    editDefaults();
    trace("edit defaults");
    finish();
}

// A field passes when it kept its old value or took one that the editor may set. The old value has
// to pass whatever it is, because the files are made of arbitrary bytes and may hold values
// outside the limits that the editor leaves alone.
void checkEditedRegen(const std::uint8_t* before, const std::uint8_t* after, const std::string& where) {
    // For a 16-bit field with two choices. At offset 2 a stored 7 may stay 7 or become 1 or 2, but
    // a new 0 fails.
    const auto toggled = [&](std::size_t offset, std::int16_t a, std::int16_t b) {
        const std::int16_t value = i16(after + offset);
        FUZZ_CHECK(value == i16(before + offset) || value == a || value == b,
                   where + ": field at " + str(static_cast<std::int64_t>(offset)) + " became " + str(value));
    };
    toggled(0, 0, 1);
    toggled(2, 1, 2);
    toggled(20, 1, 2);
    toggled(26, 1, 2);
    // For a 32-bit amount, both limits included. At offset 16 a stored 95000 may stay, while a
    // change to 90001 fails.
    const auto amount = [&](std::size_t offset, std::int32_t lowest, std::int32_t limit) {
        const std::int32_t value = i32(after + offset);
        FUZZ_CHECK(value == i32(before + offset) || (value >= lowest && value <= limit),
                   where + ": amount at " + str(static_cast<std::int64_t>(offset)) + " became " + str(value));
    };
    amount(4, -99999, 100000);
    amount(8, -99999, 100000);
    amount(12, -99999, 100000);
    amount(16, -99999, 90000);
    amount(22, -999999999, 1000000000);
}

void RegenEditorRun::editWanderers() {
    FuzzConsole keyboard;
    // All keys are queued beforehand, since editRegeneration() runs the whole dialog in one call
    // and nothing here can type while it runs.
    for (const int key : s_.editorKeysWanderers) {
        keyboard.platform.queueKey(key);
    }
    const ScreenCells before = keyboard.console.cells();
    Outcome result = Outcome::done;
    {
        // The inner block ends the editor's life before the screen is compared, so whatever its
        // destructor does to the screen counts too.
        RegenEditor editor(keyboard.console, game_);
        result = editor.editRegeneration(EditorMode::perWanderer);
        // Back to the full screen while the editor still exists, so that its destructor runs with
        // this window.
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(keyboard.console.cells() == before, "the editor's box stayed on the screen");
    // Taken from the image before the edit. A deletion clears the active byte, so a list made from
    // the new file would lack the very slots that were deleted.
    const std::vector<std::int32_t> shown =
        s_.planetPresent ? existingWanderers(*planetFile_) : std::vector<std::int32_t>{};
    // Three cases: a wanderer to show gives done, a planet file without one gives nothingToDo, and
    // no planet file gives failed.
    const Outcome editWanted =
        !shown.empty() ? Outcome::done : (s_.planetPresent ? Outcome::nothingToDo : Outcome::failed);
    FUZZ_CHECK(result == editWanted, "editRegeneration(perWanderer) gave " + str(static_cast<int>(result)));
    // Covers the missing file as well as the file without wanderers, so planetFile_ may be
    // dereferenced after this return.
    if (shown.empty()) {
        checkNoWrites("edit wanderers without any");
        checkUnchanged(expected(), "edit wanderers without any");
        return;
    }
    const auto wasShown = [&](std::int64_t slot) { return std::find(shown.begin(), shown.end(), slot) != shown.end(); };
    // The log also shows writes that put back the bytes already there, which the comparison of
    // contents further down can't notice.
    for (const LoggedWrite& write : files_.takeWrites()) {
        const bool planet = write.file == kPlanetName;
        // Splits the file offset into slot and byte within the record. A planet write at 559 is
        // slot 3, byte 43 (3 * 172 = 516); a settings write at 95 is slot 3, byte 5.
        const std::int64_t slot = write.offset / static_cast<off_t>(planet ? kRecord : kRegen);
        const std::int64_t within = write.offset % static_cast<off_t>(planet ? kRecord : kRegen);
        FUZZ_CHECK(wasShown(slot), "edit wanderers wrote " + write.file + " record " + str(slot) + ", no wanderer");
        // The last byte written counts, not the one after it: 81 bytes from byte 43 end at 123 and
        // pass, 82 fail.
        FUZZ_CHECK(!planet || (within >= 43 && within + static_cast<std::int64_t>(write.length) - 1 <= 123),
                   "edit wanderers wrote planet " + str(slot) + " from byte " + str(within) + " for " +
                       str(static_cast<std::int64_t>(write.length)) + " bytes, outside a deletion's bytes 43-123");
    }
    checkFrame("edit wanderers");
    const Files now = currentFiles();
    // The settings file must have kept its length before the loop reads the old and the new image
    // at the same offsets.
    FUZZ_CHECK(now.planet && now.regen && now.regen->size() == regenFile_->size(),
               "edit wanderers: a data file changed its length");
    for (std::int32_t slot = 0; slot < count_; ++slot) {
        const std::size_t at = static_cast<std::size_t>(slot) * kRecord;
        const std::size_t regenAt = static_cast<std::size_t>(slot) * kRegen;
        const std::uint8_t* was = planetFile_->data() + at;
        const std::uint8_t* is = now.planet->data() + at;
        // Compares the first 140 of the record's 172 bytes.
        if (std::memcmp(was, is, kPlanet) != 0) {
            // Builds the one changed planet that is allowed: the old one with byte 43, where the
            // creator marker starts, and the active byte 123 set to zero.
            Bytes deleted(was, was + kPlanet);
            deleted[43] = 0;
            deleted[123] = 0;
            FUZZ_CHECK(wasShown(slot) && std::memcmp(deleted.data(), is, kPlanet) == 0,
                       "edit wanderers: slot " + str(slot) + " changed other than by a deletion");
        }
        if (std::memcmp(regenFile_->data() + regenAt, now.regen->data() + regenAt, kRegen) != 0) {
            FUZZ_CHECK(wasShown(slot), "edit wanderers: settings of slot " + str(slot) + ", no wanderer, changed");
            checkEditedRegen(regenFile_->data() + regenAt, now.regen->data() + regenAt,
                             "edit wanderers, slot " + str(slot));
        }
    }
    // Taken over only after every difference found above was accepted; editDefaults() compares
    // with these images.
    planetFile_ = now.planet;
    regenFile_ = now.regen;
    checkNoLockHeld("edit wanderers");
    checkUnchanged(expected(), "edit wanderers");
}

// Goes through the same steps as editWanderers() under a tighter rule: the planet file must stay
// as it is, and of the settings only record 0 may change.
void RegenEditorRun::editDefaults() {
    // A console of its own, so that keys left over from the first dialog can't reach this one.
    FuzzConsole keyboard;
    for (const int key : s_.editorKeysDefaults) {
        keyboard.platform.queueKey(key);
    }
    const ScreenCells before = keyboard.console.cells();
    Outcome result = Outcome::done;
    {
        RegenEditor editor(keyboard.console, game_);
        result = editor.editRegeneration(EditorMode::defaults);
        keyboard.console.setWindow(1, 1, kScreenColumns, kScreenRows);
    }
    FUZZ_CHECK(keyboard.console.cells() == before, "the default editor's box stayed on the screen");
    // Without a planet record there are no defaults to edit: the form refuses.
    const Outcome defaultsWanted = s_.planetPresent && count_ > 0 ? Outcome::done : Outcome::failed;
    FUZZ_CHECK(result == defaultsWanted, "editRegeneration(defaults) gave " + str(static_cast<int>(result)));
    if (!s_.planetPresent || count_ == 0) {
        checkNoWrites("edit defaults without records");
        checkUnchanged(expected(), "edit defaults without records");
        return;
    }
    for (const LoggedWrite& write : files_.takeWrites()) {
        // This bounds only where a write starts. One that runs on and alters later records fails
        // the comparison below.
        FUZZ_CHECK(write.file == kRegenName && write.offset < static_cast<off_t>(kRegen),
                   "edit defaults wrote " + write.file + " at " + str(write.offset));
    }
    checkFrame("edit defaults");
    const Files now = currentFiles();
    FUZZ_CHECK(now.planet == planetFile_, "edit defaults changed TWPLAN.DAT");
    // The lengths are compared first because this form of std::equal gets no end for its second
    // range and would otherwise read past a shortened file.
    FUZZ_CHECK(now.regen && now.regen->size() == regenFile_->size() &&
                   std::equal(regenFile_->begin() + kRegen, regenFile_->end(), now.regen->begin() + kRegen),
               "edit defaults changed more than record 0");
    // Both pointers stand at the start of the file, which is record 0, the defaults.
    checkEditedRegen(regenFile_->data(), now.regen->data(), "edit defaults");
    regenFile_ = now.regen;
    checkNoLockHeld("edit defaults");
    checkUnchanged(expected(), "edit defaults");
}

}  // namespace

// The entry point that libFuzzer calls for each input; C linkage keeps the name one that its
// driver can link to.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return runStoreInput<RegenEditorRun>(data, size);
}
