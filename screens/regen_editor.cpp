#include "screens/regen_editor.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "screens/editor_help.h"

namespace orbitrant {

namespace {

constexpr int kValueColumn = 18;
constexpr int kSelectColumn = 9;
constexpr int kSelectRow = 15;
constexpr int kFirstFieldRow = 4;
// The free row between the fields and "Select:", where a failed write is
// reported; the text stays left of the frame in column 49 of the window.
constexpr int kNoticeRow = 14;
constexpr std::size_t kNoticeWidth = 46;

constexpr std::array<const char*, 10> kLabels = {
    "A)      Revive:", "B) Commodities:", "C)         Ore:", "D)         Org:", "E)         Equ:",
    "F)   Colonists:", "G)    Fighters:", "H)    Fighters:", "I)     Credits:", "J)  Credit Amt:"};

// A field whose value is typed as a number. Exactly one of the two member
// pointers is set: `fighterAmount` is 16 bits wide, the others 32.
// The limit is the most the field takes: the game's limit for the amount,
// or what the record's field can hold when that is less (fighterAmount is 16
// bits wide).
struct AmountField {
    char key;
    int row;
    int capacity;  // readLine capacity: one more than the characters taken
    std::int32_t limit;
    const char* name;  // as the range line names it
    std::int32_t RegenRecord::*wide;
    std::int16_t RegenRecord::*narrow;
};

constexpr std::array<AmountField, 6> kAmountFields = {{
    {'C', 6, 7, 100000, "Ore", &RegenRecord::oreAmount, nullptr},
    {'D', 7, 7, 100000, "Org", &RegenRecord::orgAmount, nullptr},
    {'E', 8, 7, 100000, "Equ", &RegenRecord::equAmount, nullptr},
    {'F', 9, 7, 90000, "Colonists", &RegenRecord::colonistAmount, nullptr},
    {'H', 11, 8, INT16_MAX, "Fighters", nullptr, &RegenRecord::fighterAmount},
    {'J', 13, 11, 1000000000, "Credit Amt", &RegenRecord::creditAmount, nullptr},
}};

// A field toggled between Fixed (1) and Cumulative (2).
struct ModeField {
    char key;
    int row;
    std::int16_t RegenRecord::*member;
};

constexpr std::array<ModeField, 3> kModeFields = {{
    {'B', 5, &RegenRecord::commodityMode},
    {'G', 10, &RegenRecord::fighterMode},
    {'I', 12, &RegenRecord::creditMode},
}};

constexpr int kReviveRow = 4;

const AmountField* amountFieldFor(int key) {
    for (const AmountField& field : kAmountFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

const ModeField* modeFieldFor(int key) {
    for (const ModeField& field : kModeFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

int blankWidth(const AmountField& field) { return field.narrow != nullptr ? 7 : 10; }

void blankValue(ConsoleStream& out, const AmountField& field) {
    out << moveTo(kValueColumn, field.row) << std::string(static_cast<std::size_t>(blankWidth(field)), ' ');
}

// What a typed number stores: nothing when it is above the limit or beyond
// what the field can hold (the field keeps its value); negative numbers are
// kept.
std::optional<std::int32_t> storedAmount(const AmountField& field, const TypedNumber& number) {
    if (number.outOfRange || number.value > field.limit) {
        return std::nullopt;
    }
    if (field.narrow != nullptr && number.value < INT16_MIN) {
        return std::nullopt;
    }
    return number.value;
}

// The line that refuses a number: "Ore: 0 to 100000".
std::string rangeLine(const AmountField& field) {
    return std::string(field.name) + ": 0 to " + std::to_string(field.limit);
}

// The settings fields, by the key that edits each; applyEdits() writes those
// that the operator touched.
struct EditedField {
    char key;
    std::int16_t RegenRecord::*narrow;
    std::int32_t RegenRecord::*wide;
};
constexpr std::array<EditedField, 10> kEditedFields = {{
    {'A', &RegenRecord::revive, nullptr},
    {'B', &RegenRecord::commodityMode, nullptr},
    {'C', nullptr, &RegenRecord::oreAmount},
    {'D', nullptr, &RegenRecord::orgAmount},
    {'E', nullptr, &RegenRecord::equAmount},
    {'F', nullptr, &RegenRecord::colonistAmount},
    {'G', &RegenRecord::fighterMode, nullptr},
    {'H', &RegenRecord::fighterAmount, nullptr},
    {'I', &RegenRecord::creditMode, nullptr},
    {'J', nullptr, &RegenRecord::creditAmount},
}};

std::size_t fieldIndex(char key) { return static_cast<std::size_t>(key - 'A'); }

// One run of the editor over the editor's stack and store.
class EditSession {
public:
    EditSession(ScreenStack& screenStack, PlanetStore& store, bool perWanderer)
        : console_(screenStack.console()),
          out_(console_),
          screenStack_(screenStack),
          store_(store),
          perWanderer_(perWanderer) {}

    Outcome run();

private:
    void drawForm();
    void drawLegend();
    Outcome reportNoWanderers(StoreStatus failure);
    void redraw();
    void showWanderer();
    void showAmount(const AmountField& field);
    void act(Key pressed);
    void actExtended(ExtendedKey pressed);
    void toggleRevive();
    void toggleMode(const ModeField& field);
    void numericEntry(const AmountField& field);
    void step(Direction direction);
    void deleteWanderer();
    // Asks "Delete <name>? (y/N)" on the message row; only Y answers yes.
    bool confirmDeletion();
    void chooseAfterDeletion();
    bool load(Slot slot);
    bool save();
    // Puts the operator's edits onto the settings as they are on file.
    void applyEdits(RegenRecord& onFile) const;
    std::string noticeFor(StoreStatus failure) const;
    void showNotice(std::string_view message);
    void pressAKeyAfterNotice();
    void clearNotice();

    Console& console_;
    ConsoleStream out_;
    ScreenStack& screenStack_;
    PlanetStore& store_;
    bool perWanderer_;
    Slot current_ = 0;
    std::int16_t ordinal_ = 1;
    bool done_ = false;
    bool noticeShown_ = false;
    bool rangeShown_ = false;  // the notice is a refused number's range
    // The fields the operator toggled or typed since the settings were read
    // (bit k: the field of key 'A' + k).
    std::bitset<10> touched_;
    // The planet's name as last read, and the settings as last read with the
    // operator's edits on them.
    std::string name_;
    RegenRecord edited_ = RegenRecord::builtInDefaults();
    // Why the settings shown could not be read (nothing is written then).
    StoreStatus unreadable_ = StoreStatus::done;
};

Outcome EditSession::run() {
    drawForm();
    if (perWanderer_) {
        const StoreResult<std::optional<Slot>> first =
            store_.findWanderer(1, Direction::forward, WandererFilter::existing);
        if (!first.ok() || !first->has_value()) {
            return reportNoWanderers(first.ok() ? StoreStatus::done : first.status());
        }
        current_ = **first;
    }
    load(current_);
    ordinal_ = 1;
    done_ = false;
    while (!done_) {
        redraw();
        act(readKey(console_));
    }
    return Outcome::done;
}

void EditSession::drawForm() {
    out_ << foreground(colours::white) << background(colours::blue);
    screenStack_.push(15, 5, 65, 22);
    screenStack_.drawBox(15, 5, 50, 17);
    out_ << setWindow(16, 6, 64, 21) << foreground(colours::lightGreen);
    if (perWanderer_) {
        out_ << moveTo(2, 1) << "Wanderer #:" << moveTo(2, 2) << "Name:";
    } else {
        out_ << moveTo(2, 2) << "Default Regeneration Setup";
    }
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        out_ << moveTo(2, kFirstFieldRow + static_cast<int>(i)) << kLabels[i];
    }
    out_ << moveTo(2, kSelectRow) << "Select:";
    if (perWanderer_) {
        drawLegend();
    }
    // Shown before the first record is read, which may wait for a lock.
    console_.present();
}

void EditSession::drawLegend() {
    out_ << foreground(colours::lightRed) << moveTo(32, 4) << "+" << moveTo(32, 5) << "-" << moveTo(31, 6)
             << "F1" << moveTo(30, 7) << "DEL";
    out_ << foreground(colours::lightGreen) << moveTo(35, 4) << "Next Wanderer" << moveTo(35, 5)
             << "Prev Wanderer" << moveTo(35, 6) << "Help" << moveTo(35, 7) << "Delete Planet";
}

Outcome EditSession::reportNoWanderers(StoreStatus failure) {
    // Without its files the store finds no wanderer: say why instead, in a
    // box wide enough for the reason.
    const std::string reason = store_.screenText(failure);
    const int width = std::min(70, std::max(33, static_cast<int>(reason.size()) + 4));
    out_ << setWindow(1, 1, 80, 25) << foreground(colours::white);
    screenStack_.push(10, 12, 10 + width, 17);
    screenStack_.drawBox(10, 12, width, 5);
    if (failure != StoreStatus::done) {
        out_ << foreground(colours::lightRed) << moveTo(12, 13) << glyphs(std::string_view(reason).substr(0, 66));
    } else {
        out_ << foreground(colours::lightGreen) << moveTo(12, 13) << "You need to create one first!";
    }
    out_ << foreground(colours::lightGreen) << moveTo(12, 15) << "Press a key...";
    waitKey(console_);
    if (failure == StoreStatus::done) return Outcome::nothingToDo;
    return failure == StoreStatus::busy ? Outcome::busy : Outcome::failed;
}

void EditSession::redraw() {
    out_ << foreground(colours::yellow);
    if (perWanderer_) {
        showWanderer();
    }
    const RegenRecord& regen = edited_;
    out_ << moveTo(kValueColumn, kReviveRow) << (regen.revive != 0 ? "Yes" : "No ");
    for (const ModeField& field : kModeFields) {
        out_ << moveTo(kValueColumn, field.row)
                 << (regen.*field.member == kCumulative ? "Cumulative" : "Fixed     ");
    }
    for (const AmountField& field : kAmountFields) {
        showAmount(field);
    }
    out_ << moveTo(kSelectColumn, kSelectRow) << ' ' << moveTo(kSelectColumn, kSelectRow);
}

void EditSession::showWanderer() {
    out_ << moveTo(14, 1) << static_cast<int>(ordinal_) << "   ";
    // A longer name shown before leaves nothing behind; a name never has
    // more than 41 characters, which end in column 48 of the window.
    out_ << moveTo(8, 2) << std::string(kTextCapacity, ' ') << moveTo(8, 2)
         << glyphs(std::string_view(name_).substr(0, kTextCapacity));
}

void EditSession::showAmount(const AmountField& field) {
    const RegenRecord& regen = edited_;
    blankValue(out_, field);
    out_ << moveTo(kValueColumn, field.row);
    if (field.narrow != nullptr) {
        out_ << static_cast<short>(regen.*field.narrow);
    } else {
        out_ << static_cast<int>(regen.*field.wide);
    }
}

void EditSession::act(Key pressed) {
    // A refused number's range shows until the next key.
    if (rangeShown_) {
        clearNotice();
        rangeShown_ = false;
        out_ << moveTo(kSelectColumn, kSelectRow);  // where a key's echo goes
    }
    if (const std::optional<ExtendedKey> extended = pressed.extended()) {
        actExtended(*extended);
        return;
    }
    const Key key = upperCase(pressed);
    if (key == keys::escape) {
        if (!save()) {
            pressAKeyAfterNotice();
            waitKey(console_);
        }
        done_ = true;
    } else if (key == '+' || key == '-') {
        if (perWanderer_) {
            step(key == '+' ? Direction::forward : Direction::backward);
        }
    } else if (key == 'A') {
        toggleRevive();
    } else if (const ModeField* mode = modeFieldFor(key.character())) {
        toggleMode(*mode);
    } else if (const AmountField* amount = amountFieldFor(key.character())) {
        numericEntry(*amount);
    }
}

void EditSession::actExtended(ExtendedKey pressed) {
    if (pressed == ExtendedKey::f1) {
        showEditorHelp(screenStack_);
    } else if (pressed == ExtendedKey::deleteKey && perWanderer_) {
        deleteWanderer();
    }
}

void EditSession::toggleRevive() {
    std::int16_t& revive = edited_.revive;
    revive = revive == 0 ? 1 : 0;
    touched_.set(fieldIndex('A'));
}

void EditSession::toggleMode(const ModeField& field) {
    std::int16_t& mode = edited_.*field.member;
    mode = mode == kCumulative ? kFixed : kCumulative;
    touched_.set(fieldIndex(field.key));
}

void EditSession::numericEntry(const AmountField& field) {
    out_ << field.key;
    blankValue(out_, field);
    out_ << moveTo(kValueColumn, field.row);
    const TypedNumber number = parseTypedNumber(readLine(console_, field.capacity));
    blankValue(out_, field);
    const std::optional<std::int32_t> value = storedAmount(field, number);
    if (!value) {
        // Refused: the field keeps its value, and the range is said.
        showNotice(rangeLine(field));
        rangeShown_ = true;
        return;
    }
    if (field.narrow != nullptr) {
        edited_.*field.narrow = static_cast<std::int16_t>(*value);
    } else {
        edited_.*field.wide = *value;
    }
    // Typed is touched, even when the value equals the one read.
    touched_.set(fieldIndex(field.key));
}

// Saves the edits, then shows the next or the previous wanderer as it is on
// file now; beeps at either end. When the edits could not be saved, the
// wanderer stays on the form with the notice, so that nothing is lost.
void EditSession::step(Direction direction) {
    if (!save()) return;
    const Slot start = direction == Direction::forward ? current_ + 1 : current_ - 1;
    const StoreResult<std::optional<Slot>> found = store_.findWanderer(start, direction, WandererFilter::existing);
    if (!found.ok()) {
        showNotice(store_.screenText(found.status()));
        return;
    }
    if (!found->has_value() || **found < 1) {
        beep(console_);
        return;
    }
    if (!load(**found)) return;
    ordinal_ = static_cast<std::int16_t>(direction == Direction::forward ? ordinal_ + 1 : ordinal_ - 1);
}

// Deletes the wanderer shown, as it is on file now: the first character of
// its creator and its active byte become 0, and the settings edited on the
// form are saved with it. A planet that is no longer a wanderer is left
// alone.
bool EditSession::confirmDeletion() {
    clearNotice();
    std::string question = "Delete " + name_;
    constexpr std::string_view kAsk = "? (y/N)";
    if (question.size() + kAsk.size() > kNoticeWidth) question.resize(kNoticeWidth - kAsk.size());
    question += kAsk;
    out_ << foreground(colours::lightRed) << moveTo(2, kNoticeRow) << glyphs(question);
    const Key answer = readKey(console_);
    out_ << moveTo(2, kNoticeRow) << std::string(kNoticeWidth, ' ');
    return upperCase(answer) == 'Y';
}

void EditSession::deleteWanderer() {
    if (!confirmDeletion()) return;
    screenStack_.push(18, 8, 43, 11);
    out_ << foreground(colours::white) << background(colours::blue);
    screenStack_.drawBox(3, 3, 25, 3);
    const StoreResult<ChangeVerdict> deleted = unreadable_ != StoreStatus::done
        ? StoreResult<ChangeVerdict>(unreadable_)
        : store_.changePair(current_, [&](RecordPair& onFile) {
              if (!carriesMarker(onFile.planet)) return ChangeVerdict::decline;
              applyEdits(onFile.regen);
              onFile.planet.creatorText[0] = 0;
              onFile.planet.active = 0;
              return ChangeVerdict::apply;
          });
    const char* said = "Planet deleted.";
    if (!deleted.ok()) {
        said = "Could not delete.";
        showNotice(noticeFor(deleted.status()));
    } else if (*deleted == ChangeVerdict::decline) {
        said = "Not a wanderer now.";
        showNotice("The planet is no longer a wanderer.");
    } else {
        clearNotice();
    }
    out_ << foreground(colours::lightRed) << moveTo(5, 4) << said;
    // What was deleted (or is no wanderer now) leaves the form.
    if (!deleted.ok()) {
        pause(console_, 1000);
        screenStack_.pop();
        return;
    }
    touched_.reset();
    chooseAfterDeletion();
    pause(console_, 1000);
    screenStack_.pop();
}

// The next wanderer takes the deleted one's place in the count; without one,
// the previous wanderer is shown; without either, the editor ends.
void EditSession::chooseAfterDeletion() {
    const StoreResult<std::optional<Slot>> next =
        store_.findWanderer(current_ + 1, Direction::forward, WandererFilter::existing);
    if (next.ok() && next->has_value()) {
        load(**next);
        return;
    }
    const StoreResult<std::optional<Slot>> previous =
        store_.findWanderer(current_ - 1, Direction::backward, WandererFilter::existing);
    if (previous.ok() && previous->has_value() && **previous >= 1) {
        load(**previous);
        ordinal_ = static_cast<std::int16_t>(ordinal_ - 1);
        return;
    }
    if (!next.ok() || !previous.ok()) {
        // Unknown whether a wanderer is left: the form stays, and says why.
        showNotice(store_.screenText(next.ok() ? previous.status() : next.status()));
        return;
    }
    done_ = true;
}

// Reads the pair of `slot` as it is on file and makes it the one on the form.
bool EditSession::load(Slot slot) {
    current_ = slot;
    const StoreResult<RecordPair> pair = store_.readPair(slot);
    if (!pair.ok()) {
        // The form shows the built-in defaults and writes nothing.
        unreadable_ = pair.status();
        name_.clear();
        edited_ = RegenRecord::builtInDefaults();
        touched_.reset();
        if (perWanderer_ || unreadable_ != StoreStatus::slotGone) showNotice(noticeFor(unreadable_));
        return false;
    }
    unreadable_ = StoreStatus::done;
    name_ = pair->planet.name();
    edited_ = pair->regen;
    touched_.reset();
    return true;
}

void EditSession::applyEdits(RegenRecord& onFile) const {
    for (const EditedField& field : kEditedFields) {
        if (!touched_.test(fieldIndex(field.key))) continue;
        if (field.narrow != nullptr) {
            onFile.*field.narrow = edited_.*field.narrow;
        } else {
            onFile.*field.wide = edited_.*field.wide;
        }
    }
}

// Writes the fields that the operator changed onto the settings as they are
// on file now; nothing when nothing was changed. A failed write is reported
// on the notice row, which stays until a later write succeeds; the cursor is
// left after the message.
bool EditSession::save() {
    if (touched_.none()) {
        return true;
    }
    StoreStatus failure = unreadable_;
    if (failure == StoreStatus::done) {
        const StoreResult<ChangeVerdict> saved = store_.changePair(current_, [&](RecordPair& onFile) {
            applyEdits(onFile.regen);
            return ChangeVerdict::apply;
        });
        failure = saved.status();
    }
    if (failure != StoreStatus::done) {
        showNotice(noticeFor(failure));
        return false;
    }
    touched_.reset();
    clearNotice();
    return true;
}

std::string EditSession::noticeFor(StoreStatus failure) const {
    // The notice row is short: a failed write is said as such.
    if (failure == StoreStatus::writeFailed) return std::string(describe(failure));
    // The defaults live beside slot 0, which an empty planet file lacks.
    if (failure == StoreStatus::slotGone && !perWanderer_) return "TWPLAN.DAT holds no planet record.";
    return store_.screenText(failure);
}

// "Press a key..." after the notice when it fits in the row, else after
// "Select:".
void EditSession::pressAKeyAfterNotice() {
    constexpr std::string_view kPressAKey = " Press a key...";
    const int noticeLength = console_.cursorColumn() - 2;
    if (noticeLength + static_cast<int>(kPressAKey.size()) > static_cast<int>(kNoticeWidth)) {
        out_ << moveTo(kSelectColumn, kSelectRow);
    }
    out_ << foreground(colours::lightGreen) << kPressAKey;
}

void EditSession::showNotice(std::string_view message) {
    const std::string_view shown = message.substr(0, kNoticeWidth);
    out_ << moveTo(2, kNoticeRow) << std::string(kNoticeWidth, ' ') << foreground(colours::lightRed)
             << moveTo(2, kNoticeRow) << shown;
    noticeShown_ = true;
}

void EditSession::clearNotice() {
    if (noticeShown_) {
        out_ << moveTo(2, kNoticeRow) << std::string(kNoticeWidth, ' ');
        noticeShown_ = false;
    }
}

}  // namespace

Outcome RegenEditor::editRegeneration(EditorMode mode) {
    EditSession session(screenStack_, store_, mode == EditorMode::perWanderer);
    return session.run();
}

}  // namespace orbitrant
