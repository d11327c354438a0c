#include "screens/regen_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "rules/deletion.h"
#include "rules/settings_fields.h"
#include "rules/status_texts.h"
#include "rules/store_result.h"
#include "screens/box_width.h"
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

// The row of a field on the form: one a row, from A.
int rowOf(SettingsField field) { return kFirstFieldRow + static_cast<int>(field); }

// How many characters an amount takes as typed: enough for the longest
// number of its range, its sign included.
int entryWidthOf(SettingsField field) {
    return field == SettingsField::creditAmount ? 10 : 6;
}

int blankWidth(SettingsField field) { return isNarrow(field) ? 7 : 10; }

void blankValue(ConsoleStream& out, SettingsField field) {
    out << moveTo(kValueColumn, rowOf(field)) << std::string(static_cast<std::size_t>(blankWidth(field)), ' ');
}

// One run of the editor over the editor's stack and store.
class EditSession {
public:
    EditSession(ScreenStack& screenStack, PlanetStore& store, EditorMode mode)
        : console_(screenStack.console()),
          out_(console_),
          screenStack_(screenStack),
          store_(store),
          mode_(mode) {}

    Outcome run();

private:
    bool perWanderer() const { return mode_ == EditorMode::perWanderer; }
    void drawForm();
    void drawLegend();
    Outcome reportNoWanderers(StoreStatus failure);
    void redraw();
    void showWanderer();
    void showAmount(SettingsField field);
    void act(Key pressed);
    void actExtended(ExtendedKey pressed);
    void numericEntry(SettingsField field);
    void step(Direction direction);
    void deleteWanderer();
    // Asks "Delete <name>? (y/N)" on the message row; only Y answers yes.
    bool confirmDeletion();
    void chooseAfterDeletion();
    bool load(Slot slot);
    bool save();
    std::string noticeFor(StoreStatus failure) const;
    void showNotice(std::string_view message);
    void pressAKeyAfterNotice();
    void clearNotice();

    Console& console_;
    ConsoleStream out_;
    ScreenStack& screenStack_;
    PlanetStore& store_;
    EditorMode mode_;
    Slot current_ = 0;
    std::int16_t ordinal_ = 1;
    bool done_ = false;
    bool noticeShown_ = false;
    bool rangeShown_ = false;  // the notice is a refused number's range
    // The planet's name as last read, and the settings as last read with the
    // operator's edits on them.
    std::string name_;
    SettingsEdits edits_;
    // Why the settings shown could not be read (nothing is written then).
    StoreStatus unreadable_ = StoreStatus::done;
};

Outcome EditSession::run() {
    drawForm();
    if (perWanderer()) {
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
    if (perWanderer()) {
        out_ << moveTo(2, 1) << "Wanderer #:" << moveTo(2, 2) << "Name:";
    } else {
        out_ << moveTo(2, 2) << "Default Regeneration Setup";
    }
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        out_ << moveTo(2, kFirstFieldRow + static_cast<int>(i)) << kLabels[i];
    }
    out_ << moveTo(2, kSelectRow) << "Select:";
    if (perWanderer()) {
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
    const std::string reason = screenText(store_, failure);
    const int width = boxWidthFor(reason.size(), 33, 70);
    out_ << setWindow(1, 1, 80, 25) << foreground(colours::white);
    screenStack_.push(10, 12, 10 + width, 17);
    screenStack_.drawBox(10, 12, width, 5);
    if (failure != StoreStatus::done) {
        out_ << foreground(colours::lightRed) << moveTo(12, 13) << glyphs(std::string_view(reason).substr(0, lineRoomIn(width)));
    } else {
        out_ << foreground(colours::lightGreen) << moveTo(12, 13) << "You need to create one first!";
    }
    out_ << foreground(colours::lightGreen) << moveTo(12, 15) << "Press a key...";
    waitKey(console_);
    return failure == StoreStatus::done ? Outcome::nothingToDo : outcomeOf(failure);
}

void EditSession::redraw() {
    out_ << foreground(colours::yellow);
    if (perWanderer()) {
        showWanderer();
    }
    const RegenRecord& regen = edits_.values();
    for (int i = 0; i < kSettingsFieldCount; ++i) {
        const auto field = static_cast<SettingsField>(i);
        switch (kindOf(field)) {
        case FieldKind::yesNo:
            out_ << moveTo(kValueColumn, rowOf(field)) << (valueOf(regen, field) != 0 ? "Yes" : "No ");
            break;
        case FieldKind::mode:
            out_ << moveTo(kValueColumn, rowOf(field))
                 << (valueOf(regen, field) == kCumulative ? "Cumulative" : "Fixed     ");
            break;
        case FieldKind::amount:
            showAmount(field);
            break;
        }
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

void EditSession::showAmount(SettingsField field) {
    blankValue(out_, field);
    out_ << moveTo(kValueColumn, rowOf(field));
    if (isNarrow(field)) {
        out_ << static_cast<short>(valueOf(edits_.values(), field));
    } else {
        out_ << static_cast<int>(valueOf(edits_.values(), field));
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
        if (perWanderer()) {
            step(key == '+' ? Direction::forward : Direction::backward);
        }
    } else if (const std::optional<SettingsField> field = settingsFieldFor(key.character())) {
        if (kindOf(*field) == FieldKind::amount) {
            numericEntry(*field);
        } else {
            edits_.toggle(*field);
        }
    }
}

void EditSession::actExtended(ExtendedKey pressed) {
    if (pressed == ExtendedKey::f1) {
        showEditorHelp(screenStack_);
    } else if (pressed == ExtendedKey::deleteKey && perWanderer()) {
        deleteWanderer();
    }
}

void EditSession::numericEntry(SettingsField field) {
    out_ << keyOf(field);
    blankValue(out_, field);
    out_ << moveTo(kValueColumn, rowOf(field));
    const Entry entry = readEntry(console_, entryWidthOf(field));
    blankValue(out_, field);
    // ESC, or Enter with nothing typed: the field keeps its value, and
    // nothing is written for it.
    if (entry.end == EntryEnd::cancelled) return;
    const TypedNumber number = parseTypedNumber(entry.text);
    if (number.form == TypedForm::blank) return;
    const Result entered = edits_.enter(field, number.number());
    if (!entered.isDone()) {
        // Refused: the field keeps its value, and the range is said.
        showNotice(entered.firstLine());
        rangeShown_ = true;
    }
}

// Saves the edits, then shows the next or the previous wanderer as it is on
// file now; beeps at either end. When the edits could not be saved, the
// wanderer stays on the form with the notice, so that nothing is lost.
void EditSession::step(Direction direction) {
    if (!save()) return;
    const Slot start = direction == Direction::forward ? current_ + 1 : current_ - 1;
    const StoreResult<std::optional<Slot>> found = store_.findWanderer(start, direction, WandererFilter::existing);
    if (!found.ok()) {
        showNotice(screenText(store_, found.status()));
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
        : store_.changePair(current_, [&](RecordPair& onFile) { return applyDeletion(onFile, edits_); });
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
    edits_.saved();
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
        showNotice(screenText(store_, next.ok() ? previous.status() : next.status()));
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
        edits_.reread(RegenRecord::builtInDefaults());
        if (perWanderer() || unreadable_ != StoreStatus::slotGone) showNotice(noticeFor(unreadable_));
        return false;
    }
    unreadable_ = StoreStatus::done;
    name_ = pair->planet.name();
    edits_.reread(pair->regen);
    return true;
}

// Writes the fields that the operator changed onto the settings as they are
// on file now; nothing when nothing was changed. A failed write is reported
// on the notice row, which stays until a later write succeeds; the cursor is
// left after the message.
bool EditSession::save() {
    if (!edits_.anyTouched()) {
        return true;
    }
    StoreStatus failure = unreadable_;
    if (failure == StoreStatus::done) {
        const StoreResult<ChangeVerdict> saved = store_.changePair(current_, [&](RecordPair& onFile) {
            edits_.applyTo(onFile.regen);
            return ChangeVerdict::apply;
        });
        failure = saved.status();
    }
    if (failure != StoreStatus::done) {
        showNotice(noticeFor(failure));
        return false;
    }
    edits_.saved();
    clearNotice();
    return true;
}

std::string EditSession::noticeFor(StoreStatus failure) const {
    return texts::settingsNotice(failure, store_.failureDetail(), mode_);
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

RegenEditor::RegenEditor(Console& console, const GameFiles& game)
    : screenStack_(console), lockWaits_(console, 2, kNoticeRow), store_(game.watchedBy(lockWaits_)) {
    // The message row is the line's: what it showed goes with the wait.
    lockWaits_.clearing(static_cast<int>(kNoticeWidth));
}

Outcome RegenEditor::editRegeneration(EditorMode mode) {
    EditSession session(screenStack_, store_, mode);
    return session.run();
}

}  // namespace orbitrant
