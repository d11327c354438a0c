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

// The form's box and the window inside it (its right frame the window's
// last column).
constexpr int kFormLeft = 15;
constexpr int kFormTop = 5;
constexpr int kFormWidth = 50;
constexpr int kFormHeight = 17;
// As far as the screen's right edge, for a message too long for the form.
constexpr int kFormMostWidth = kScreenColumns - kFormLeft + 1;

constexpr int kValueColumn = 18;
constexpr int kSelectColumn = 9;
constexpr int kSelectRow = 15;
constexpr int kFirstFieldRow = 4;
// The free row between the fields and "Select:", where what the form must
// say stands (a refused number's range, a failed write, a question); the
// text stays a blank left of the frame: 46 characters in a form of 50
// columns, more once the form was widened for a longer one.
constexpr int kNoticeRow = 14;
constexpr std::size_t kNoticeWidth = lineRoomIn(kFormWidth);

// The box of a message that the form cannot hold, and of a refusal.
constexpr int kMessageLeft = 10;
constexpr int kMessageTop = 12;
constexpr int kMessageLeastWidth = 33;
constexpr int kMessageMostWidth = 70;

// Asked after "Select:" when the form's edits could not be saved on ESC.
constexpr std::string_view kLeaveUnsaved = "Leave without saving? (y/N)";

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
    EditSession(ScreenStack& screenStack, PlanetStore& store, LockWaitLine& lockWaits, EditorMode mode)
        : console_(screenStack.console()),
          out_(console_),
          screenStack_(screenStack),
          store_(store),
          lockWaits_(lockWaits),
          mode_(mode) {}

    Outcome run();

private:
    bool perWanderer() const { return mode_ == EditorMode::perWanderer; }
    void drawForm();
    void drawLegend();
    // The form's window, as wide as the form is now.
    void setFormWindow();
    // Says why the form cannot be used (or that there is no wanderer to
    // edit) in a box over it, and waits for a key; the form is left.
    Outcome refuse(const std::optional<StoreFailure>& failure);
    void redraw();
    void showWanderer();
    void showAmount(SettingsField field);
    void act(Key pressed);
    void actExtended(ExtendedKey pressed);
    // ESC: saves and leaves; when the save fails, asks whether to leave
    // without saving.
    void leave();
    void numericEntry(SettingsField field);
    void step(Direction direction);
    void deleteWanderer();
    // Asks "Delete <name>? (y/N)" on the message row; only Y answers yes.
    bool confirmDeletion();
    void chooseAfterDeletion();
    // Reads the pair of `slot`; false, with the built-in defaults on the
    // form (and why on its message row, when `sayWhy`), when it cannot.
    bool load(Slot slot, bool sayWhy = true);
    bool save();
    std::string noticeFor(const StoreFailure& failure) const;
    // A failure on the message row; `notSaved` when edits were not saved.
    void showFailure(const StoreFailure& failure, bool notSaved);
    // `message` on the message row, the form widened for it as far as the
    // screen allows; one longer still is shown whole in a box over the form
    // until a key, and the row keeps `shorter`.
    void showNotice(std::string_view message, std::string_view shorter = {});
    void writeNotice(std::string_view message);
    // Widens the form so that a message of `length` fits its message row.
    void makeNoticeRoom(std::size_t length);
    std::size_t noticeWidth() const { return lineRoomIn(formWidth_); }
    // `text` (in `colour`) in a box of its own over the form, cut into rows
    // at blanks, with "Press a key..." under it; `stays` keeps the box.
    void messageBox(std::string_view text, int colour, bool stays);
    void clearNotice();

    Console& console_;
    ConsoleStream out_;
    ScreenStack& screenStack_;
    PlanetStore& store_;
    LockWaitLine& lockWaits_;
    EditorMode mode_;
    int formWidth_ = kFormWidth;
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
    std::optional<StoreFailure> unreadable_;
};

Outcome EditSession::run() {
    drawForm();
    // Files that cannot be changed (missing, not to be written, not to be
    // prepared) would take no edit: the form refuses at once, as every
    // other action does.
    if (!store_.isOpen()) return refuse(store_.openFailure());
    if (perWanderer()) {
        const StoreResult<std::optional<Slot>> first =
            store_.findWanderer(1, Direction::forward, WandererFilter::existing);
        if (!first.ok() || !first->has_value()) {
            return refuse(first.ok() ? std::nullopt : std::optional<StoreFailure>(first.failure()));
        }
        current_ = **first;
    }
    // Nor does a record that cannot be read (the default settings of a
    // planet file without a record, say).
    if (!load(current_, false)) return refuse(unreadable_);
    ordinal_ = 1;
    done_ = false;
    while (!done_) {
        redraw();
        act(readKey(console_));
    }
    return Outcome::done;
}

void EditSession::setFormWindow() {
    out_ << setWindow(kFormLeft + 1, kFormTop + 1, kFormLeft + formWidth_ - 1, kFormTop + kFormHeight - 1);
}

void EditSession::drawForm() {
    out_ << foreground(colours::white) << background(colours::blue);
    screenStack_.push(kFormLeft, kFormTop, kFormLeft + kFormWidth, kFormTop + kFormHeight);
    screenStack_.drawBox(kFormLeft, kFormTop, kFormWidth, kFormHeight);
    setFormWindow();
    out_ << foreground(colours::lightGreen);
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

Outcome EditSession::refuse(const std::optional<StoreFailure>& failure) {
    if (!failure) {
        messageBox("You need to create one first!", colours::lightGreen, true);
        return Outcome::nothingToDo;
    }
    messageBox(noticeFor(*failure), colours::lightRed, true);
    return outcomeOf(failure->status);
}

void EditSession::messageBox(std::string_view text, int colour, bool stays) {
    BoxText box = boxTextFor(text, kMessageLeastWidth, kMessageMostWidth);
    // Its right frame never in line with the form's, which would read as one.
    if (kMessageLeft + box.width == kFormLeft + formWidth_) ++box.width;
    const int rows = static_cast<int>(box.rows.size());
    // A row of text, a blank row, "Press a key..." (more rows for a longer
    // text), inside the frame.
    const int height = 4 + rows;
    const int column = console_.cursorColumn();
    const int row = console_.cursorRow();
    const std::uint8_t attribute = console_.attribute();
    out_ << setWindow(1, 1, kScreenColumns, kScreenRows) << foreground(colours::white) << background(colours::blue);
    screenStack_.push(kMessageLeft, kMessageTop, kMessageLeft + box.width, kMessageTop + height);
    screenStack_.drawBox(kMessageLeft, kMessageTop, box.width, height);
    out_ << foreground(colour);
    for (int i = 0; i < rows; ++i) {
        out_ << moveTo(kMessageLeft + 2, kMessageTop + 1 + i) << glyphs(box.rows[static_cast<std::size_t>(i)]);
    }
    out_ << foreground(colours::lightGreen) << moveTo(kMessageLeft + 2, kMessageTop + 2 + rows) << "Press a key...";
    waitKey(console_);
    if (stays) return;
    screenStack_.pop();
    setFormWindow();
    console_.setAttribute(attribute);
    console_.moveCursor(column, row);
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
        leave();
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

// What the operator typed and toggled is never thrown away by a failed
// save, nor by one stray key: the form stays with the edits pending, says
// why they were not saved, and asks; only Y leaves without them, ESC tries
// the save again, and any other key goes back to the form.
void EditSession::leave() {
    for (;;) {
        if (save()) {
            done_ = true;
            return;
        }
        out_ << foreground(colours::lightRed) << moveTo(kSelectColumn, kSelectRow) << ' ' << kLeaveUnsaved;
        const Key answer = upperCase(readKey(console_));
        out_ << moveTo(kSelectColumn, kSelectRow) << std::string(kLeaveUnsaved.size() + 1, ' ');
        if (answer == 'Y') {
            done_ = true;
            return;
        }
        if (answer != keys::escape) return;
    }
}

void EditSession::actExtended(ExtendedKey pressed) {
    if (pressed == ExtendedKey::f1) {
        showEditorHelp(screenStack_);
        setFormWindow();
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
    if (number.form == TypedForm::blank && !entry.cutShort) return;
    // An entry cut short by the width is not what was typed: refused as a
    // number out of range is.
    const Result entered = edits_.enter(field, entry.cutShort ? std::nullopt : number.number());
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
        showFailure(found.failure(), false);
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
    // The whole name: the form widens for a long one.
    const std::string question = "Delete " + name_ + "? (y/N)";
    makeNoticeRoom(question.size());
    out_ << foreground(colours::lightRed) << moveTo(2, kNoticeRow) << glyphs(question);
    const Key answer = readKey(console_);
    out_ << moveTo(2, kNoticeRow) << std::string(noticeWidth(), ' ');
    return upperCase(answer) == 'Y';
}

void EditSession::deleteWanderer() {
    if (!confirmDeletion()) return;
    // The change first (a wait for the game's lock shows on the message
    // row meanwhile), then the small box with what became of it: it never
    // stands empty.
    const StoreResult<ChangeVerdict> deleted =
        unreadable_ ? StoreResult<ChangeVerdict>(*unreadable_)
                    : store_.changePair(current_, [&](RecordPair& onFile) { return applyDeletion(onFile, edits_); });
    screenStack_.push(18, 8, 43, 11);
    out_ << foreground(colours::white) << background(colours::blue);
    screenStack_.drawBox(3, 3, 25, 3);
    const char* said = "Planet deleted.";
    if (!deleted.ok()) {
        said = "Could not delete.";
    } else if (*deleted == ChangeVerdict::decline) {
        said = "Not a wanderer now.";
    } else {
        clearNotice();
    }
    out_ << foreground(colours::lightRed) << moveTo(5, 4) << said;
    pause(console_, 1000);
    // The small box goes before the form says more: a message may widen the
    // form, which takes an entry of the stack of its own.
    screenStack_.pop();
    if (!deleted.ok()) {
        showFailure(deleted.failure(), false);
        return;
    }
    if (*deleted == ChangeVerdict::decline) showNotice("The planet is no longer a wanderer.");
    // What was deleted (or is no wanderer now) leaves the form.
    edits_.saved();
    chooseAfterDeletion();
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
        showFailure(next.ok() ? previous.failure() : next.failure(), false);
        return;
    }
    done_ = true;
}

// Reads the pair of `slot` as it is on file and makes it the one on the form.
bool EditSession::load(Slot slot, bool sayWhy) {
    current_ = slot;
    const StoreResult<RecordPair> pair = store_.readPair(slot);
    if (!pair.ok()) {
        // The form shows the built-in defaults and writes nothing.
        unreadable_ = pair.failure();
        name_.clear();
        edits_.reread(RegenRecord::builtInDefaults());
        if (sayWhy) showFailure(*unreadable_, false);
        return false;
    }
    unreadable_.reset();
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
    std::optional<StoreFailure> failure = unreadable_;
    if (!failure) {
        const StoreResult<ChangeVerdict> saved = store_.changePair(current_, [&](RecordPair& onFile) {
            edits_.applyTo(onFile.regen);
            return ChangeVerdict::apply;
        });
        if (!saved) failure = saved.failure();
    }
    if (failure) {
        showFailure(*failure, true);
        return false;
    }
    edits_.saved();
    clearNotice();
    return true;
}

std::string EditSession::noticeFor(const StoreFailure& failure) const { return texts::settingsNotice(failure, mode_); }

void EditSession::showFailure(const StoreFailure& failure, bool notSaved) {
    // The row's shorter form leaves the system's reason out, which the box
    // showed whole.
    if (notSaved) {
        showNotice(texts::settingsNotSaved(failure, mode_), texts::settingsNotSavedShort(failure, mode_));
    } else {
        showNotice(texts::settingsNotice(failure, mode_), texts::settingsNoticeShort(failure, mode_));
    }
}

void EditSession::showNotice(std::string_view message, std::string_view shorter) {
    // The form widens for a message that it can then hold, not for one that
    // goes to the box anyway.
    if (message.size() <= lineRoomIn(kFormMostWidth)) makeNoticeRoom(message.size());
    if (message.size() > noticeWidth()) {
        messageBox(message, colours::lightRed, false);
        message = shorter;
        makeNoticeRoom(message.size());
    }
    writeNotice(message);
}

void EditSession::writeNotice(std::string_view message) {
    const int column = console_.cursorColumn();
    const int row = console_.cursorRow();
    out_ << moveTo(2, kNoticeRow) << std::string(noticeWidth(), ' ') << foreground(colours::lightRed)
         << moveTo(2, kNoticeRow) << glyphs(message.substr(0, noticeWidth()));
    noticeShown_ = true;
    // The cursor where it stood: a notice said during an entry or a key's
    // echo leaves it there.
    console_.moveCursor(column, row);
}

void EditSession::makeNoticeRoom(std::size_t length) {
    const int width = boxWidthFor(length, formWidth_, kFormMostWidth);
    if (width <= formWidth_) return;
    const int column = console_.cursorColumn();
    const int row = console_.cursorRow();
    if (!screenStack_.widenBox(kFormLeft, kFormTop, kFormHeight, formWidth_, width)) return;
    formWidth_ = width;
    setFormWindow();
    console_.moveCursor(column, row);
    // A wait for the game's lock blanks the whole row when it goes.
    lockWaits_.clearing(static_cast<int>(noticeWidth()));
}

void EditSession::clearNotice() {
    if (noticeShown_) {
        out_ << moveTo(2, kNoticeRow) << std::string(noticeWidth(), ' ');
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
    EditSession session(screenStack_, store_, lockWaits_, mode);
    return session.run();
}

}  // namespace orbitrant
