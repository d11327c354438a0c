#include "screens/wanderer_creator.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/text_rows.h"
#include "rules/random.h"
#include "store/game_config.h"
#include "store/records.h"
#include "rules/list_file.h"
#include "rules/new_wanderer.h"
#include "rules/planting.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"
#include "screens/box_width.h"

namespace orbitrant {

namespace {

constexpr std::string_view kDefaultName = "Wanderer";
constexpr std::string_view kSectorCountLine1 = "Cannot read the game's sector count";
constexpr std::string_view kSectorCountLine2 = "from TWCFIG.DAT.";

// Text in both boxes starts in screen column 17, a blank inside the left
// frame, and ends a blank before the right frame in column 64: 46
// characters a row, a longer text cut into rows at blanks.
constexpr std::size_t kSingleTextWidth = lineRoomIn(50);
constexpr std::size_t kBatchTextWidth = lineRoomIn(50);

// The batch's count: up to three characters after "Create how many ->",
// a range line two rows under it when the count is refused.
constexpr int kCountColumn = 19;
constexpr int kCountWidth = 3;
constexpr int kMostInABatch = 999;
constexpr int kRangeRow = 4;
constexpr std::string_view kBatchRangeLine = "Planets: 0 to 999";

// The list file's name takes up to 64 characters, on the prompt's row and
// the next.
constexpr int kListNameCapacity = 65;
// The widest box over the batch's: the screen but for its two edges.
constexpr int kProblemBoxMostWidth = kScreenColumns - 2;

}  // namespace

WandererCreator::WandererCreator(Console& console, const GameFiles& game, Random& random)
    : console_(console),
      random_(random),
      screenStack_(console),
      lockWaits_(console, 2, 3),
      store_(game.watchedBy(lockWaits_)),
      sectorCount_(readSectorCount(game).valueOr(0)) {}

bool WandererCreator::sectorCountUsable() const { return sectorCount_ >= 1; }

Outcome WandererCreator::createWanderer(CreationMode mode) {
    // Without a usable sector count nothing is planted; no draw is made.
    if (sectorCountUsable()) planet_ = newWanderer(sectorCount_, random_);
    if (mode == CreationMode::batch) {
        return createMany();
    }
    return createOne();
}

// Why nothing can be planted, or empty when the store and the sector count
// are both usable.
// Why nothing can be planted, at (column, row) of the box's window, and a
// key wait.
Outcome WandererCreator::showRefusal(ConsoleStream& out, int column, int row, std::size_t width) {
    std::vector<std::string> rows = wrappedRows(refusal(), width);
    if (store_.isOpen()) rows.emplace_back(kSectorCountLine2);
    out << foreground(colours::lightRed);
    for (std::size_t i = 0; i < rows.size(); ++i) out << moveTo(column, row + static_cast<int>(i)) << rows[i];
    // A blank row under the reason, at the least as for a reason of two.
    const int pressRow = row + std::max(3, static_cast<int>(rows.size()) + 1);
    out << foreground(colours::lightGreen) << moveTo(column, pressRow) << "Press a key...";
    waitKey(console_);
    return store_.isOpen() ? Outcome::failed : outcomeOf(store_.openStatus());
}

std::string WandererCreator::refusal() const {
    if (!store_.isOpen()) {
        return screenText(*store_.openFailure());
    }
    if (!sectorCountUsable()) {
        return std::string(kSectorCountLine1);
    }
    return {};
}

// A box of its own over the batch's, wide enough for the file's name and
// the reason on one row where the screen has room, else on more.
void WandererCreator::showListFileProblem(const std::string& line) {
    ConsoleStream out(console_);
    const BoxText box = boxTextFor(line, 33, kProblemBoxMostWidth);
    const int rows = static_cast<int>(box.rows.size());
    const int height = 4 + rows;
    const int left = (kScreenColumns - box.width) / 2 + 1;
    out << setWindow(1, 1, kScreenColumns, kScreenRows) << foreground(colours::white) << background(colours::blue);
    screenStack_.push(left, 12, left + box.width, 12 + height);
    screenStack_.drawBox(left, 12, box.width, height);
    out << foreground(colours::lightRed);
    for (int i = 0; i < rows; ++i) out << moveTo(left + 2, 13 + i) << glyphs(box.rows[static_cast<std::size_t>(i)]);
    out << foreground(colours::lightGreen) << moveTo(left + 2, 14 + rows) << "Press a key...";
    waitKey(console_);
}

// `lines` from row 3 of the single creation's window, each cut into rows
// that stay inside the frame, then "Press a key..." under them (on row 5 at
// the least), and a key wait.
void WandererCreator::showRowsThenPressAKey(ConsoleStream& out, const std::vector<std::string>& lines) {
    int row = 3;
    for (const std::string& line : lines) {
        for (const std::string& part : wrappedRows(line, kSingleTextWidth)) out << moveTo(2, row++) << part;
    }
    out << foreground(colours::lightGreen) << moveTo(2, std::max(5, row)) << "Press a key...";
    waitKey(console_);
}

Outcome WandererCreator::createOne() {
    ConsoleStream out(console_);
    out << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 15);
    screenStack_.drawBox(15, 5, 50, 10);
    out << setWindow(16, 6, 65, 15);
    out << foreground(colours::lightGreen);

    if (!refusal().empty()) {
        return showRefusal(out, 2, 3, kSingleTextWidth);
    }

    console_.present();  // the planting may wait for a lock on the files
    const Planting planted =
        plantWanderers(store_, CreationMode::one, planet_, 1, [](PlanetRecord&) {}, [](const PlanetRecord&) {});
    if (planted.result.outcome == Outcome::failed || planted.result.outcome == Outcome::busy) {
        // The reason, then for a failed write the file and the system's
        // reason, such as "No space left on device".
        out << foreground(colours::lightRed);
        showRowsThenPressAKey(out, planted.result.lines);
        return planted.result.outcome;
    }
    if (planted.slots.empty()) {
        showRowsThenPressAKey(out, {"There are no available slots in the planet file."});
        return Outcome::nothingToDo;
    }
    out << moveTo(2, 2) << "Wanderer Created." << moveTo(2, 4) << "You can use TEDIT to tailor the planet to your"
        << moveTo(2, 5) << "specific needs.  However, do *NOT* try to edit" << moveTo(2, 6)
        << "the CREATOR name of the planet.";
    waitKey(console_);
    return Outcome::done;
}

// The batch's count as typed after the prompt: none when the entry was left
// empty or cancelled. Anything but a whole number from 0 to 999, as typed
// (not cut short by the entry's width), is refused with the range under the
// prompt, and typed again.
std::optional<int> WandererCreator::readBatchCount(ConsoleStream& out) {
    bool refused = false;
    for (;;) {
        out << foreground(colours::yellow) << moveTo(kCountColumn, 2);
        const Entry entry = readEntry(console_, kCountWidth);
        if (refused) {
            // The range goes; the cursor stays after the entry.
            const int column = console_.cursorColumn();
            out << moveTo(1, kRangeRow) << std::string(kBatchTextWidth, ' ') << moveTo(column, 2);
        }
        if (entry.end == EntryEnd::cancelled) return std::nullopt;
        const TypedNumber typed = parseTypedNumber(entry.text);
        if (typed.form == TypedForm::blank && !entry.cutShort) return std::nullopt;
        // An entry cut short by the width is not the count typed.
        const std::optional<std::int32_t> count = entry.cutShort ? std::nullopt : typed.number();
        if (count && *count >= 0 && *count <= kMostInABatch) return static_cast<int>(*count);
        out << moveTo(kCountColumn, 2) << std::string(static_cast<std::size_t>(kCountWidth), ' ')
            << foreground(colours::lightRed) << moveTo(1, kRangeRow) << kBatchRangeLine;
        refused = true;
    }
}

Outcome WandererCreator::createMany() {
    ConsoleStream out(console_);
    out << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 20);
    screenStack_.drawBox(15, 5, 50, 15);
    out << setWindow(17, 6, 63, 18);

    if (!refusal().empty()) {
        return showRefusal(out, 1, 2, kBatchTextWidth);
    }

    out << foreground(colours::lightGreen) << moveTo(1, 2) << "Create how many ->";
    const std::optional<int> typedCount = readBatchCount(out);
    // ESC, or Enter with nothing typed: nothing is planted, nothing more said.
    if (!typedCount) return Outcome::done;
    const int count = *typedCount;
    if (count == 0) {
        out << endLine << endLine << "Press a key...";
        waitKey(console_);
        return Outcome::done;
    }

    out << endLine << endLine << foreground(colours::lightGreen) << "Use a list file for planet names (y/N)?";
    bool useList = false;
    for (;;) {
        const Key key = upperCase(readKey(console_));
        if (key == 'Y') {
            useList = true;
            break;
        }
        if (key == 'N' || key == keys::enter) {
            break;
        }
        if (key == keys::escape) {
            return Outcome::done;
        }
    }

    // A list that will not open plants nothing: the operator asked for its
    // names. A relative name is taken from the game directory.
    std::optional<ListFile> list;
    if (useList) {
        out << foreground(colours::yellow) << "Yes" << foreground(colours::lightGreen) << endLine << endLine
            << "Enter the name of the file ->" << foreground(colours::yellow);
        const std::string name = readLine(console_, kListNameCapacity);
        list.emplace(store_.files().access(), name);
        if (!list->isOpen()) {
            showListFileProblem(texts::cannotOpenListLine(name, *list->openFailure()));
            return Outcome::failed;
        }
    } else {
        out << foreground(colours::yellow) << "No";
    }
    bool namesFromList = list.has_value();

    out << endLine << endLine << foreground(colours::lightGreen) << "Creating planets..." << endLine;
    console_.present();  // each planting may wait for a lock on the files
    lockWaits_.placeAt(1, 0);  // a wait shows where the next name goes

    // The settings and every free slot are read as they are on file when
    // each planet is planted; a list that has run out names no further
    // planet of the batch.
    const Planting planted = plantWanderers(
        store_, CreationMode::batch, planet_, count,
        [&](PlanetRecord& planet) {
            std::string name;
            if (namesFromList && list->nextName(name)) {
                planet.setName(name, false);
            } else {
                namesFromList = false;
                planet.setName(kDefaultName, true);
            }
        },
        [&](const PlanetRecord& planet) { out << "   " << glyphs(planet.name()) << endLine; });
    const auto created = static_cast<int>(planted.slots.size());
    const bool filesFailed = planted.result.outcome == Outcome::failed || planted.result.outcome == Outcome::busy;
    if (filesFailed) {
        for (const std::string& line : planted.result.lines) {
            for (const std::string& row : wrappedRows(line, kBatchTextWidth)) out << endLine << row;
        }
    } else if (created < count) {
        out << endLine << "No more room in planet data file.";
    }
    out << endLine << created << " planets created.";
    list.reset();
    out << endLine << endLine << "Press a key...";
    waitKey(console_);
    return filesFailed ? planted.result.outcome : Outcome::done;
}

}  // namespace orbitrant
