#pragma once
// The regeneration settings as the operator edits them: the ten fields, the
// range of each amount, the toggles, and which fields were touched, so that
// only those are written onto the settings as they are on file.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/result.h"
#include "store/records.h"

namespace orbitrant {

// Which settings are edited.
enum class EditorMode {
    perWanderer,  // the settings of each existing wanderer in turn
    defaults,     // record 0, the settings of every new wanderer
};

// The fields, in the order of their keys A to J.
enum class SettingsField {
    revive,          // A: Yes or No
    commodityMode,   // B: Fixed or Cumulative
    oreAmount,       // C
    orgAmount,       // D
    equAmount,       // E
    colonistAmount,  // F
    fighterMode,     // G: Fixed or Cumulative
    fighterAmount,   // H: 16 bits wide
    creditMode,      // I: Fixed or Cumulative
    creditAmount,    // J
};
constexpr int kSettingsFieldCount = 10;

// What a field holds.
enum class FieldKind {
    yesNo,   // revive
    mode,    // Fixed (1) or Cumulative (2)
    amount,  // a number typed by the operator
};

// The field edited by `key` ('A' to 'J', either case); none for any other key.
std::optional<SettingsField> settingsFieldFor(int key);
char keyOf(SettingsField field);
FieldKind kindOf(SettingsField field);

// The least and the most an amount takes: the game's limit for it, or what
// the record's field can hold when that is less (the fighter amount is 16
// bits wide); negative amounts down to what the form's entry can hold. 0 for
// a field that is no amount.
std::int32_t lowestOf(SettingsField field);
std::int32_t limitOf(SettingsField field);
// Whether the amount's field is 16 bits wide.
bool isNarrow(SettingsField field);

// The line that refuses a number: "Ore: -99999 to 100000".
std::string rangeLine(SettingsField field);

// What a typed number stores in an amount field: none when it lies outside
// the field's range (the field keeps its value), or when it was no whole
// number within 32 bits as typed (`typed` empty).
std::optional<std::int32_t> storedAmount(SettingsField field, std::optional<std::int32_t> typed);

// The value of a field in `regen` (an amount, a mode, or revive's 0/1).
std::int32_t valueOf(const RegenRecord& regen, SettingsField field);

// The settings on the form: as last read, with the operator's edits on them.
class SettingsEdits {
public:
    explicit SettingsEdits(const RegenRecord& read = RegenRecord::builtInDefaults()) : values_(read) {}

    const RegenRecord& values() const { return values_; }
    bool touched(SettingsField field) const { return touched_.test(index(field)); }
    bool anyTouched() const { return touched_.any(); }

    // Settings read anew: nothing touched.
    void reread(const RegenRecord& read);
    // Edits written: nothing touched, the values stay.
    void saved() { touched_.reset(); }

    // Revive between Yes and No, a mode between Fixed and Cumulative; no
    // effect on an amount.
    void toggle(SettingsField field);
    // A number typed into an amount: done when it was stored (typed is
    // touched, even when the value equals the one read); failed with the
    // range line when it was refused (outside the range, or no whole number:
    // `typed` empty), and the field keeps its value.
    Result enter(SettingsField field, std::optional<std::int32_t> typed);

    // Puts the touched fields onto the settings as they are on file.
    void applyTo(RegenRecord& onFile) const;

private:
    static std::size_t index(SettingsField field) { return static_cast<std::size_t>(field); }

    RegenRecord values_;
    std::bitset<kSettingsFieldCount> touched_;
};

}  // namespace orbitrant
