#include "ops/wanderer_creator.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/random.h"
#include "data/records.h"
#include "ops/list_file.h"
#include "ops/new_wanderer.h"

namespace orbitrant {

namespace {

constexpr std::string_view kDefaultName = "Wanderer";
constexpr std::string_view kSectorCountLine1 = "Cannot read the game's sector count";
constexpr std::string_view kSectorCountLine2 = "from TWCFIG.DAT.";

// Text in the single creation's window starts in column 2 and stays left of
// the box's right frame; the batch window lies inside the frame.
constexpr std::size_t kSingleTextWidth = 47;
constexpr std::size_t kBatchTextWidth = 47;

std::string_view clipped(std::string_view text, std::size_t width) {
    return text.size() > width ? text.substr(0, width) : text;
}

Outcome outcomeOf(StoreStatus failure) { return failure == StoreStatus::busy ? Outcome::busy : Outcome::failed; }

// Why a planet was not planted; a failed write is told in the dialogue's
// own words.
std::string_view plantingFailure(StoreStatus status, std::string_view writeFailed) {
    return status == StoreStatus::writeFailed ? writeFailed : describe(status);
}

}  // namespace

WandererCreator::WandererCreator(Console& console)
    : console_(console), screenStack_(console), sectorCount_(readSectorCount()) {}

bool WandererCreator::sectorCountUsable() const { return sectorCount_.has_value() && *sectorCount_ >= 1; }

Outcome WandererCreator::createWanderer(CreationMode mode) {
    // Without a usable sector count nothing is planted; no draw is made.
    if (sectorCountUsable()) planet_ = newWanderer(*sectorCount_);
    if (mode == CreationMode::batch) {
        return createMany();
    }
    return createOne();
}

// Why nothing can be planted, or empty when the store and the sector count
// are both usable.
Outcome WandererCreator::refusedWith() const {
    return store_.isOpen() ? Outcome::failed : outcomeOf(store_.openStatus());
}

std::string WandererCreator::refusal() const {
    if (!store_.isOpen()) {
        return std::string(describe(store_.openStatus()));
    }
    if (!sectorCountUsable()) {
        return std::string(kSectorCountLine1);
    }
    return {};
}

Outcome WandererCreator::createOne() {
    ConsoleStream out(console_);
    out << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 15);
    screenStack_.drawBox(15, 5, 50, 10);
    out << setWindow(16, 6, 65, 15);
    out << foreground(colours::lightGreen);

    const std::string refused = refusal();
    if (!refused.empty()) {
        out << foreground(colours::lightRed) << moveTo(2, 3) << clipped(refused, kSingleTextWidth);
        if (store_.isOpen()) {
            out << moveTo(2, 4) << kSectorCountLine2;
        }
        out << foreground(colours::lightGreen) << moveTo(2, 6) << "Press a key...";
        waitKey(console_);
        return refusedWith();
    }

    console_.present();  // the planting may wait for a lock on the files
    const StoreResult<RegenRecord> settings = defaultSettings(store_);
    const StoreResult<std::optional<Slot>> planted =
        settings.ok() ? store_.plant(RecordPair{planet_, *settings})
                      : StoreResult<std::optional<Slot>>(settings.status());
    if (planted.ok() && !planted->has_value()) {
        out << moveTo(2, 3) << "There are no available slots in the planet file." << moveTo(2, 5)
            << "Press a key...";
        waitKey(console_);
        return Outcome::nothingToDo;
    }
    if (!planted.ok()) {
        const std::string_view why = plantingFailure(planted.status(), "Could not write the new wanderer.");
        out << foreground(colours::lightRed) << moveTo(2, 3) << clipped(why, kSingleTextWidth)
            << foreground(colours::lightGreen) << moveTo(2, 5) << "Press a key...";
        waitKey(console_);
        return outcomeOf(planted.status());
    }
    out << moveTo(2, 2) << "Wanderer Created." << moveTo(2, 4) << "You can use TEDIT to tailor the planet to your"
        << moveTo(2, 5) << "specific needs.  However, do *NOT* try to edit" << moveTo(2, 6)
        << "the CREATOR name of the planet.";
    waitKey(console_);
    return Outcome::done;
}

Outcome WandererCreator::createMany() {
    ConsoleStream out(console_);
    out << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 20);
    screenStack_.drawBox(15, 5, 50, 15);
    out << setWindow(17, 6, 63, 18);

    const std::string refused = refusal();
    if (!refused.empty()) {
        out << foreground(colours::lightRed) << moveTo(1, 2) << clipped(refused, kBatchTextWidth);
        if (store_.isOpen()) {
            out << moveTo(1, 3) << kSectorCountLine2;
        }
        out << foreground(colours::lightGreen) << moveTo(1, 5) << "Press a key...";
        waitKey(console_);
        return refusedWith();
    }

    out << foreground(colours::lightGreen) << moveTo(1, 2) << "Create how many ->" << foreground(colours::yellow);
    const auto count = static_cast<std::int16_t>(parseTypedNumber(readLine(console_, 4)).value);
    if (count == 0) {
        out << endLine << endLine << "Press a key...";
        waitKey(console_);
        return Outcome::done;
    }

    out << endLine << endLine << foreground(colours::lightGreen) << "Use a list file for planet names (y/N)?";
    bool useList = false;
    for (;;) {
        const Key key = readKey(console_);
        if (key.isExtended()) {
            continue;
        }
        const int code = upperCase(key.code);
        if (code == 'Y') {
            useList = true;
            break;
        }
        if (code == 'N' || code == keys::enter) {
            break;
        }
        if (code == keys::escape) {
            return Outcome::done;
        }
    }

    // A list that will not open is no list: every planet is a "Wanderer".
    std::optional<ListFile> list;
    if (useList) {
        out << foreground(colours::yellow) << "Yes" << foreground(colours::lightGreen) << endLine << endLine
            << "Enter the name of the file ->" << foreground(colours::yellow);
        list.emplace(readLine(console_, 12));
    } else {
        out << foreground(colours::yellow) << "No";
    }
    bool namesFromList = list && list->isOpen();

    out << endLine << endLine << foreground(colours::lightGreen) << "Creating planets..." << endLine;
    console_.present();  // each planting may wait for a lock on the files

    // The settings and every free slot are read as they are on file when
    // each planet is planted.
    const StoreResult<RegenRecord> settings = defaultSettings(store_);
    StoreStatus failure = settings.status();
    RecordPair pair{planet_, settings.ok() ? *settings : RegenRecord::builtInDefaults()};
    std::int16_t created = 0;
    Slot from = 1;
    while (failure == StoreStatus::done && created < count) {
        // Every slot below the one planted last was taken when it was found.
        const StoreResult<std::optional<Slot>> free = store_.firstFreeSlot(from);
        if (!free.ok()) {
            failure = free.status();
            break;
        }
        if (!free->has_value()) break;
        std::string name;
        if (namesFromList && list->nextName(name)) {
            pair.planet.setName(name, false);
        } else {
            // A list that has run out names no further planet of the batch.
            namesFromList = false;
            pair.planet.setName(kDefaultName, true);
        }
        out << "   " << glyphs(pair.planet.name()) << endLine;
        const StoreResult<std::optional<Slot>> planted = store_.plant(pair, **free);
        if (!planted.ok()) {
            failure = planted.status();
        } else if (!planted->has_value()) {
            break;
        } else {
            ++created;
            from = **planted + 1;
        }
    }
    if (failure != StoreStatus::done) {
        out << endLine << clipped(plantingFailure(failure, "Could not write to the planet data file."), kBatchTextWidth);
    } else if (created < count) {
        out << endLine << "No more room in planet data file.";
    }
    out << endLine << created << " planets created.";
    list.reset();
    out << endLine << endLine << "Press a key...";
    waitKey(console_);
    return failure == StoreStatus::done ? Outcome::done : outcomeOf(failure);
}

}  // namespace orbitrant
