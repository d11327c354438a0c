#include "ops/wanderer_creator.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/random.h"
#include "data/records.h"
#include "ops/list_file.h"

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

}  // namespace

WandererCreator::WandererCreator() : sectorCount_(readSectorCount()) {}

bool WandererCreator::sectorCountUsable() const { return sectorCount_.has_value() && *sectorCount_ >= 1; }

// The new record in the primary pair: nine random draws in a fixed order, the
// creator marker, and a copy of the default settings of slot 0.
void WandererCreator::prepare() {
    PlanetRecord& planet = store_.primaryPlanet;
    planet = PlanetRecord{};
    planet.setName(kDefaultName, true);
    planet.kind = static_cast<std::uint8_t>(randomBelow(7));
    // Without a usable sector count nothing is planted; no draw is made for it.
    planet.sector = sectorCountUsable() ? static_cast<std::int16_t>(randomBelow(*sectorCount_) + 1) : 0;
    planet.creatorLength = 11;
    for (std::size_t i = 0; i < CreatorMarker.size(); ++i) {
        planet.creatorText[i] = CreatorMarker[i];
    }
    planet.creatorText[CreatorMarker.size()] = 0;
    planet.moveCleared = 0;
    planet.spare138 = 0;
    planet.ore = randomBelow(250) + 250;
    planet.org = randomBelow(250) + 250;
    planet.equ = randomBelow(250) + 250;
    planet.fighters = randomBelow(250) + 500;
    planet.colonistsOre = randomBelow(50);
    planet.colonistsOrg = randomBelow(50);
    planet.colonistsEqu = randomBelow(50);
    planet.spare120 = 1;
    planet.spare112 = 0;
    planet.spare113 = 0;
    planet.spare114 = 0;
    planet.spare128 = 0;
    planet.active = 1;
    planet.creationBytes = {0xBD, 0xE8, 0x10, 0x05};
    planet.spare124 = 0;
    planet.spare125 = 0;
    planet.credits = 0.0;

    if (store_.readPair(0, scratch) == 1) {
        store_.primaryRegen = store_.scratchRegen;
    }
}

int WandererCreator::createWanderer(std::int16_t mode) {
    prepare();
    if (mode == 2) {
        return createMany();
    }
    return createOne();
}

// Why nothing can be planted, or empty when the store and the sector count
// are both usable.
std::string WandererCreator::refusal() const {
    if (store_.isOpen() == 0) {
        return store_.failureMessage();
    }
    if (!sectorCountUsable()) {
        return std::string(kSectorCountLine1);
    }
    return {};
}

int WandererCreator::createOne() {
    ConsoleStream& out = screen();
    out << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 15);
    screenStack_.drawBox(15, 5, 50, 10);
    out << setWindow(16, 6, 65, 15);
    out << foreground(colours::lightGreen);

    const std::string refused = refusal();
    if (!refused.empty()) {
        out << foreground(colours::lightRed) << moveTo(2, 3) << clipped(refused, kSingleTextWidth);
        if (store_.isOpen() != 0) {
            out << moveTo(2, 4) << kSectorCountLine2;
        }
        out << foreground(colours::lightGreen) << moveTo(2, 6) << "Press a key...";
        waitKey();
        return 0;
    }

    const std::int16_t slot = store_.firstFreeSlot();
    if (slot < 1) {
        out << moveTo(2, 3) << "There are no available slots in the planet file." << moveTo(2, 5)
            << "Press a key...";
        waitKey();
        return 0;
    }
    if (store_.writePair(slot, primary) != 1) {
        out << foreground(colours::lightRed) << moveTo(2, 3) << "Could not write the new wanderer."
            << foreground(colours::lightGreen) << moveTo(2, 5) << "Press a key...";
        waitKey();
        return 0;
    }
    out << moveTo(2, 2) << "Wanderer Created." << moveTo(2, 4) << "You can use TEDIT to tailor the planet to your"
        << moveTo(2, 5) << "specific needs.  However, do *NOT* try to edit" << moveTo(2, 6)
        << "the CREATOR name of the planet.";
    waitKey();
    return 1;
}

int WandererCreator::createMany() {
    ConsoleStream& out = screen();
    out << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 20);
    screenStack_.drawBox(15, 5, 50, 15);
    out << setWindow(17, 6, 63, 18);

    const std::string refused = refusal();
    if (!refused.empty()) {
        out << foreground(colours::lightRed) << moveTo(1, 2) << clipped(refused, kBatchTextWidth);
        if (store_.isOpen() != 0) {
            out << moveTo(1, 3) << kSectorCountLine2;
        }
        out << foreground(colours::lightGreen) << moveTo(1, 5) << "Press a key...";
        waitKey();
        return 1;
    }

    out << foreground(colours::lightGreen) << moveTo(1, 2) << "Create how many ->" << foreground(colours::yellow);
    const auto count = static_cast<std::int16_t>(parseTypedNumber(readLine(4)).value);
    if (count == 0) {
        out << endLine << endLine << "Press a key...";
        waitKey();
        return 1;
    }

    out << endLine << endLine << foreground(colours::lightGreen) << "Use a list file for planet names (y/N)?";
    bool useList = false;
    for (;;) {
        const int key = upperCase(readKey());
        if (key == keys::extended) {
            readKey();
        } else if (key == 'Y') {
            useList = true;
            break;
        } else if (key == 'N' || key == keys::enter) {
            break;
        } else if (key == keys::escape) {
            return 1;
        }
    }

    // A list that will not open is no list: every planet is a "Wanderer".
    std::optional<ListFile> list;
    if (useList) {
        out << foreground(colours::yellow) << "Yes" << foreground(colours::lightGreen) << endLine << endLine
            << "Enter the name of the file ->" << foreground(colours::yellow);
        list.emplace(readLine(12));
    } else {
        out << foreground(colours::yellow) << "No";
    }
    bool namesFromList = list && list->isOpen();

    out << endLine << endLine << foreground(colours::lightGreen) << "Creating planets..." << endLine;

    PlanetRecord& planet = store_.primaryPlanet;
    std::int16_t created = 0;
    bool writeFailed = false;
    while (created < count) {
        const std::int16_t slot = store_.firstFreeSlot();
        if (slot < 1) {
            break;
        }
        std::string name;
        if (namesFromList && list->nextName(name)) {
            planet.setName(name, false);
        } else {
            // A list that has run out names no further planet of the batch.
            namesFromList = false;
            planet.setName(kDefaultName, true);
        }
        out << "   " << glyphs(planet.name()) << endLine;
        if (store_.writePair(slot, primary) != 1) {
            writeFailed = true;
            break;
        }
        ++created;
    }
    if (writeFailed) {
        out << endLine << "Could not write to the planet data file.";
    } else if (created < count) {
        out << endLine << "No more room in planet data file.";
    }
    out << endLine << created << " planets created.";
    list.reset();
    out << endLine << endLine << "Press a key...";
    waitKey();
    return 1;
}
