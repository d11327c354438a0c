/*
 * Describes the editable regeneration settings in one table and applies the operator's edits
 * through it. A key leads to a field, the field to its row, and the row's member pointer to the
 * value in the record. SettingsEdits holds a working copy and a bit for each touched field;
 * toggle() and enter() change both, and applyTo() copies just the touched fields onto a record.
 */
#include "rules/settings_fields.h"

#include <array>
#include <climits>

#include "platform/ascii.h"

namespace orbitrant {

namespace {

// Exactly one of the two member pointers is set: the 16-bit fields and the
// 32-bit ones.
struct FieldRow {
    char key;
    FieldKind kind;
    std::int32_t lowest;  // amounts only
    std::int32_t limit;   // amounts only
    const char* name;     // as the range line names it
    std::int16_t RegenRecord::*narrow;
    std::int32_t RegenRecord::*wide;
};

// The lowest amounts are the lowest that the form's entries can hold (six
// characters for C to F, ten for J) or, for the fighters, what 16 bits hold.
constexpr std::array<FieldRow, kSettingsFieldCount> kFields = {{
    {'A', FieldKind::yesNo, 0, 0, "Revive", &RegenRecord::revive, nullptr},
    {'B', FieldKind::mode, 0, 0, "Commodities", &RegenRecord::commodityMode, nullptr},
    {'C', FieldKind::amount, -99999, 100000, "Ore", nullptr, &RegenRecord::oreAmount},
    {'D', FieldKind::amount, -99999, 100000, "Org", nullptr, &RegenRecord::orgAmount},
    {'E', FieldKind::amount, -99999, 100000, "Equ", nullptr, &RegenRecord::equAmount},
    {'F', FieldKind::amount, -99999, 90000, "Colonists", nullptr, &RegenRecord::colonistAmount},
    {'G', FieldKind::mode, 0, 0, "Fighters", &RegenRecord::fighterMode, nullptr},
    {'H', FieldKind::amount, INT16_MIN, INT16_MAX, "Fighters", &RegenRecord::fighterAmount, nullptr},
    {'I', FieldKind::mode, 0, 0, "Credits", &RegenRecord::creditMode, nullptr},
    {'J', FieldKind::amount, -999999999, 1000000000, "Credit Amt", nullptr, &RegenRecord::creditAmount},
}};

// The field's number is the row's index, so the rows must stand in the order of SettingsField; a
// row out of place would make a key edit another setting.
const FieldRow& rowOf(SettingsField field) { return kFields[static_cast<std::size_t>(field)]; }

}  // namespace

std::optional<SettingsField> settingsFieldFor(int key) {
    key = asciiUpper(key);
    // 'c' becomes 'C' and gives index 2, the ore amount; 'K' is 'A' + 10 and gives no field.
    if (key < 'A' || key >= 'A' + kSettingsFieldCount) return std::nullopt;
    return static_cast<SettingsField>(key - 'A');
}

char keyOf(SettingsField field) { return rowOf(field).key; }
FieldKind kindOf(SettingsField field) { return rowOf(field).kind; }
std::int32_t lowestOf(SettingsField field) { return rowOf(field).lowest; }
std::int32_t limitOf(SettingsField field) { return rowOf(field).limit; }
bool isNarrow(SettingsField field) { return rowOf(field).narrow != nullptr; }

std::string rangeLine(SettingsField field) {
    return std::string(rowOf(field).name) + ": " + std::to_string(lowestOf(field)) + " to " +
           std::to_string(limitOf(field));
}

std::optional<std::int32_t> storedAmount(SettingsField field, std::optional<std::int32_t> typed) {
    // The check for an empty entry comes before the comparisons, which read the number. Both ends
    // of the range are accepted: for Ore, 100000 is stored and 100001 is refused.
    if (kindOf(field) != FieldKind::amount || !typed || *typed < lowestOf(field) || *typed > limitOf(field)) {
        return std::nullopt;
    }
    return typed;
}

std::int32_t valueOf(const RegenRecord& regen, SettingsField field) {
    const FieldRow& row = rowOf(field);
    return row.narrow != nullptr ? regen.*row.narrow : regen.*row.wide;
}

void SettingsEdits::reread(const RegenRecord& read) {
    // Edits not yet applied are dropped along with their marks.
    values_ = read;
    touched_.reset();
}

void SettingsEdits::toggle(SettingsField field) {
    const FieldRow& row = rowOf(field);
    if (row.kind == FieldKind::yesNo) {
        std::int16_t& value = values_.*row.narrow;
        // Any nonzero value counts as Yes and turns to 0.
        value = value == 0 ? 1 : 0;
    } else if (row.kind == FieldKind::mode) {
        std::int16_t& mode = values_.*row.narrow;
        // A stored mode that is neither of the two turns to cumulative, which fits the move's rule
        // that everything but cumulative acts as fixed.
        mode = mode == kCumulative ? kFixed : kCumulative;
    } else {
        // Leaves before the mark is set, so an amount is not written because of a toggle.
        return;
    }
    touched_.set(index(field));
}

Result SettingsEdits::enter(SettingsField field, std::optional<std::int32_t> typed) {
    const std::optional<std::int32_t> value = storedAmount(field, typed);
    if (!value) return Result::with(Outcome::failed, {rangeLine(field)});
    const FieldRow& row = rowOf(field);
    if (row.narrow != nullptr) {
        // The cast loses nothing: the one narrow amount has the 16-bit limits as its range,
        // checked above.
        values_.*row.narrow = static_cast<std::int16_t>(*value);
    } else {
        values_.*row.wide = *value;
    }
    touched_.set(index(field));
    return Result::ok();
}

void SettingsEdits::applyTo(RegenRecord& onFile) const {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        // An untouched field keeps what the given record holds, even if that differs from the
        // values last read into the form.
        if (!touched_.test(i)) continue;
        const FieldRow& row = kFields[i];
        if (row.narrow != nullptr) {
            onFile.*row.narrow = values_.*row.narrow;
        } else {
            onFile.*row.wide = values_.*row.wide;
        }
    }
}

}  // namespace orbitrant
