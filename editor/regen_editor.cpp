/*
 * Runs a keyboard form over one planet and regeneration record pair, held in the store's primary
 * pair. A session draws the fixed text once, loads a pair, then alternates between repainting the
 * values and acting on one key until a key handler sets done_. Field keys change only the pair in
 * memory; save() writes it to slot current_ on leaving, stepping or deleting. Since loading
 * another pair overwrites the primary one, save() has to run before each later readPair(). Two
 * tables tie key letters to rows and record members, so painting and key handling work from the
 * same entries.
 */
#include "editor/regen_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/console_stream.h"
#include "console/input.h"
#include "editor/editor_help.h"

namespace {

constexpr int kValueColumn = 18;
constexpr int kSelectColumn = 9;
constexpr int kSelectRow = 15;
constexpr int kFirstFieldRow = 4;
// The free row between the fields and "Select:", where a failed write is
// reported; the text stays left of the frame in column 49 of the window.
constexpr int kNoticeRow = 14;
constexpr std::size_t kNoticeWidth = 46;

// Entry i is drawn on row 4 + i, so the order here must match the rows in the two tables below: H
// is entry 7 and its field sits on row 11.
constexpr std::array<const char*, 10> kLabels = {
    "A)      Revive:", "B) Commodities:", "C)         Ore:", "D)         Org:", "E)         Equ:",
    "F)   Colonists:", "G)    Fighters:", "H)    Fighters:", "I)     Credits:", "J)  Credit Amt:"};

// A field whose value is typed as a number. Exactly one of the two member
// pointers is set: `fighterAmount` is 16 bits wide, the others 32.
struct AmountField {
    char key;
    int row;
    int capacity;  // readLine capacity: one more than the characters taken
    std::int32_t limit;
    std::int32_t RegenRecord::*wide;
    std::int16_t RegenRecord::*narrow;
};

// For H the 16-bit member is the tighter bound: 32767 is the largest amount it keeps, although the
// limit reads 1000000.
constexpr std::array<AmountField, 6> kAmountFields = {{
    {'C', 6, 7, 100000, &RegenRecord::oreAmount, nullptr},
    {'D', 7, 7, 100000, &RegenRecord::orgAmount, nullptr},
    {'E', 8, 7, 100000, &RegenRecord::equAmount, nullptr},
    {'F', 9, 7, 90000, &RegenRecord::colonistAmount, nullptr},
    {'H', 11, 8, 1000000, nullptr, &RegenRecord::fighterAmount},
    {'J', 13, 11, 1000000000, &RegenRecord::creditAmount, nullptr},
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

// A narrow field takes up to seven typed characters (capacity 8), a wide one up to ten (capacity
// 11), and the blanks must cover what was typed.
int blankWidth(const AmountField& field) { return field.narrow != nullptr ? 7 : 10; }

// Leaves the cursor behind the blanks, so callers move back to the value column before printing or
// reading.
void blankValue(const AmountField& field) {
    screen() << moveTo(kValueColumn, field.row) << std::string(static_cast<std::size_t>(blankWidth(field)), ' ');
}

// What a typed number stores: anything above the limit, or beyond what the
// field can hold, becomes 0; negative numbers are kept.
std::int32_t storedAmount(const AmountField& field, const TypedNumber& number) {
    if (number.outOfRange || number.value > field.limit) {
        return 0;
    }
    // Fighters typed as 40000 pass the limit of 1000000 but not this check; without it the cast in
    // numericEntry() would store -25536.
    if (field.narrow != nullptr && (number.value < INT16_MIN || number.value > INT16_MAX)) {
        return 0;
    }
    return number.value;
}

// One run of the editor over the editor's stack and store.
class EditSession {
public:
    EditSession(ScreenStack& screenStack, PlanetStore& store, bool perWanderer)
        : screenStack_(screenStack), store_(store), perWanderer_(perWanderer) {}

    std::int16_t run();

private:
    void drawForm();
    void drawLegend();
    std::int16_t reportNoWanderers();
    void redraw();
    void showWanderer();
    void showAmount(const AmountField& field);
    void act(int key);
    void actExtended(int scanCode);
    void toggleRevive();
    void toggleMode(const ModeField& field);
    void numericEntry(const AmountField& field);
    void step(int direction);
    void deleteWanderer();
    void chooseAfterDeletion();
    bool save();
    std::string notSavedMessage() const;

    ScreenStack& screenStack_;
    PlanetStore& store_;
    bool perWanderer_;
    std::int16_t current_ = 0;
    // Position among the active wanderers, counted from 1 for display; it differs from the slot as
    // soon as there are gaps.
    std::int16_t ordinal_ = 1;
    bool done_ = false;
    bool noticeShown_ = false;
};

std::int16_t EditSession::run() {
    drawForm();
    if (perWanderer_) {
        // Slot 0 holds the default settings, so the search for the first wanderer begins at 1, and
        // a result below 1 means there is none.
        current_ = store_.findActiveWanderer(CreatorMarker, 1, 1);
        if (current_ < 1) {
            return reportNoWanderers();
        }
    }
    store_.readPair(current_, primary);
    ordinal_ = 1;
    done_ = false;
    while (!done_) {
        redraw();
        act(upperCase(readKey()));
    }
    return 1;
}

void EditSession::drawForm() {
    screen() << foreground(colours::white) << background(colours::blue);
    // These coordinates count from the screen's corner; after setWindow() below, window column 1
    // is screen column 16 and window row 1 is screen row 6.
    screenStack_.push(15, 5, 65, 22);
    screenStack_.drawBox(15, 5, 50, 17);
    screen() << setWindow(16, 6, 64, 21) << foreground(colours::lightGreen);
    if (perWanderer_) {
        screen() << moveTo(2, 1) << "Wanderer #:" << moveTo(2, 2) << "Name:";
    } else {
        screen() << moveTo(2, 2) << "Default Regeneration Setup";
    }
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        screen() << moveTo(2, kFirstFieldRow + static_cast<int>(i)) << kLabels[i];
    }
    screen() << moveTo(2, kSelectRow) << "Select:";
    if (perWanderer_) {
        drawLegend();
    }
}

void EditSession::drawLegend() {
    screen() << foreground(colours::lightRed) << moveTo(32, 4) << "+" << moveTo(32, 5) << "-" << moveTo(31, 6)
             << "F1" << moveTo(30, 7) << "DEL";
    screen() << foreground(colours::lightGreen) << moveTo(35, 4) << "Next Wanderer" << moveTo(35, 5)
             << "Prev Wanderer" << moveTo(35, 6) << "Help" << moveTo(35, 7) << "Delete Planet";
}

std::int16_t EditSession::reportNoWanderers() {
    // The form left a smaller window set. Going back to the full screen makes the box coordinates
    // below count from the screen's corner.
    screen() << setWindow(1, 1, 80, 25) << foreground(colours::white);
    screenStack_.push(10, 12, 43, 17);
    screenStack_.drawBox(10, 12, 33, 5);
    // Without its files the store finds no wanderer: say why instead.
    if (store_.isOpen() == 0) {
        screen() << foreground(colours::lightRed) << moveTo(12, 13) << store_.failureMessage();
    } else {
        screen() << foreground(colours::lightGreen) << moveTo(12, 13) << "You need to create one first!";
    }
    screen() << foreground(colours::lightGreen) << moveTo(12, 15) << "Press a key...";
    waitKey();
    return 0;
}

void EditSession::redraw() {
    screen() << foreground(colours::yellow);
    if (perWanderer_) {
        showWanderer();
    }
    const RegenRecord& regen = store_.primaryRegen;
    screen() << moveTo(kValueColumn, kReviveRow) << (regen.revive != 0 ? "Yes" : "No ");
    for (const ModeField& field : kModeFields) {
        // Any value other than kCumulative shows as Fixed, 0 included, in line with toggleMode().
        // The padding wipes the longer word.
        screen() << moveTo(kValueColumn, field.row)
                 << (regen.*field.member == kCumulative ? "Cumulative" : "Fixed     ");
    }
    for (const AmountField& field : kAmountFields) {
        showAmount(field);
    }
    // Wipes the letter numericEntry() echoed and puts the cursor back behind the prompt.
    screen() << moveTo(kSelectColumn, kSelectRow) << ' ' << moveTo(kSelectColumn, kSelectRow);
}

void EditSession::showWanderer() {
    screen() << moveTo(14, 1) << static_cast<int>(ordinal_) << "   ";
    screen() << moveTo(8, 2) << std::string(30, ' ') << moveTo(8, 2) << glyphs(store_.primaryPlanet.name());
}

void EditSession::showAmount(const AmountField& field) {
    const RegenRecord& regen = store_.primaryRegen;
    blankValue(field);
    screen() << moveTo(kValueColumn, field.row);
    if (field.narrow != nullptr) {
        screen() << static_cast<short>(regen.*field.narrow);
    } else {
        screen() << static_cast<int>(regen.*field.wide);
    }
}

// Handles one key, already in upper case; a key that matches nothing is ignored. An extended key
// takes two reads, so its scan code is fetched here and would otherwise be taken for a command of
// its own.
void EditSession::act(int key) {
    if (key == keys::extended) {
        actExtended(readKey());
    } else if (key == keys::escape) {
        // Escape closes the form even when the write fails. The wait lets the user read the
        // notice, and the prompt lands right after it because save() leaves the cursor there.
        if (!save()) {
            screen() << foreground(colours::lightGreen) << " Press a key...";
            waitKey();
        }
        done_ = true;
    } else if (key == '+' || key == '-') {
        if (perWanderer_) {
            step(key == '+' ? 1 : 0);
        }
    } else if (key == 'A') {
        toggleRevive();
    } else if (const ModeField* mode = modeFieldFor(key)) {
        toggleMode(*mode);
    } else if (const AmountField* amount = amountFieldFor(key)) {
        numericEntry(*amount);
    }
}

void EditSession::actExtended(int scanCode) {
    if (scanCode == keys::scanF1) {
        // The mode test keeps Delete from clearing the active byte of record 0, the defaults.
        showEditorHelp(screenStack_);
    } else if (scanCode == keys::scanDelete && perWanderer_) {
        deleteWanderer();
    }
}

void EditSession::toggleRevive() {
    std::int16_t& revive = store_.primaryRegen.revive;
    revive = revive == 0 ? 1 : 0;
}

void EditSession::toggleMode(const ModeField& field) {
    std::int16_t& mode = store_.primaryRegen.*field.member;
    mode = mode == kCumulative ? kFixed : kCumulative;
}

// The typed number replaces the old value in memory at once, with no message when it is out of
// range; the next redraw() then shows 0.
void EditSession::numericEntry(const AmountField& field) {
    screen() << field.key;
    blankValue(field);
    screen() << moveTo(kValueColumn, field.row);
    const TypedNumber number = parseTypedNumber(readLine(field.capacity));
    blankValue(field);
    const std::int32_t value = storedAmount(field, number);
    if (field.narrow != nullptr) {
        store_.primaryRegen.*field.narrow = static_cast<std::int16_t>(value);
    } else {
        store_.primaryRegen.*field.wide = value;
    }
}

// Writes the pair shown back, then shows the next (direction 1) or previous
// (direction 0) wanderer; beeps at either end.
void EditSession::step(int direction) {
    // Must come before readPair(), which replaces the primary pair and with it any edits not yet
    // written.
    save();
    const std::int16_t start = static_cast<std::int16_t>(direction != 0 ? current_ + 1 : current_ - 1);
    const std::int16_t found = store_.findActiveWanderer(CreatorMarker, start, direction);
    if (found < 1) {
        beep();
        return;
    }
    store_.readPair(found, primary);
    current_ = found;
    ordinal_ = static_cast<std::int16_t>(direction != 0 ? ordinal_ + 1 : ordinal_ - 1);
}

void EditSession::deleteWanderer() {
    screenStack_.push(18, 8, 43, 11);
    screen() << foreground(colours::white) << background(colours::blue);
    // push() takes screen coordinates, while drawBox() counts from the form's window: column 3
    // plus 15 is 18, row 3 plus 5 is 8.
    screenStack_.drawBox(3, 3, 25, 3);
    PlanetRecord& planet = store_.primaryPlanet;
    planet.creatorText[0] = 0;
    // A zero active byte takes the slot out of findActiveWanderer() and, once written, offers it
    // to firstFreeSlot() for reuse.
    planet.active = 0;
    const bool saved = save();
    screen() << foreground(colours::lightRed) << moveTo(5, 4) << (saved ? "Planet deleted." : "Could not delete.");
    chooseAfterDeletion();
    pause(1000);
    screenStack_.pop();
}

// The next wanderer takes the deleted one's place in the count; without one,
// the previous wanderer is shown; without either, the editor ends.
void EditSession::chooseAfterDeletion() {
    std::int16_t found = store_.findActiveWanderer(CreatorMarker, static_cast<std::int16_t>(current_ + 1), 1);
    // ordinal_ stays as it is: after deleting number 2 of 3, the old number 3 is now number 2.
    if (found >= 1) {
        current_ = found;
        store_.readPair(current_, primary);
        return;
    }
    found = store_.findActiveWanderer(CreatorMarker, static_cast<std::int16_t>(current_ - 1), 0);
    if (found >= 1) {
        current_ = found;
        store_.readPair(current_, primary);
        // The deleted wanderer was the last in order: number 3 of 3 is gone, so number 2 is shown.
        ordinal_ = static_cast<std::int16_t>(ordinal_ - 1);
        return;
    }
    done_ = true;
}

// Writes the pair shown back to its slot. A failed write is reported on the
// notice row, which stays until a later write succeeds; the cursor is left
// after the message.
bool EditSession::save() {
    const bool saved = store_.writePair(current_, primary) == 1;
    if (!saved) {
        std::string message = notSavedMessage();
        // min() keeps resize() from padding a short message with null characters; a longer one is
        // cut to 46.
        message.resize(std::min(message.size(), kNoticeWidth));
        screen() << moveTo(2, kNoticeRow) << std::string(kNoticeWidth, ' ') << foreground(colours::lightRed)
                 << moveTo(2, kNoticeRow) << message;
        noticeShown_ = true;
    } else if (noticeShown_) {
        screen() << moveTo(2, kNoticeRow) << std::string(kNoticeWidth, ' ');
        noticeShown_ = false;
    }
    return saved;
}

// failureMessage() is empty for an open store, so a failed write there needs a text of its own.
std::string EditSession::notSavedMessage() const {
    return store_.isOpen() != 0 ? std::string("Could not write the data files.") : store_.failureMessage();
}

}  // namespace

std::int16_t RegenEditor::editRegeneration(std::int16_t mode) {
    // A fresh session for each call starts its position and count again, while the store and its
    // open files carry over.
    EditSession session(screenStack_, store_, mode == 1);
    return session.run();
}
