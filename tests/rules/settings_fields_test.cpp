// The settings fields without a form: each amount's range (below, at each
// end, above), the toggles, and which edits reach the settings on file.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "rules/settings_fields.h"

using namespace orbitrant;

namespace {

// Checks settingsFieldFor and keyOf against each other: a key leads to a field, and the field
// gives back its capital letter.
TEST(SettingsFields, KeysAThroughJInEitherCase) {
    struct Case {
        int key;
        std::optional<SettingsField> field;
    };
    // '@' and 'K' are the characters just before 'A' and just after 'J', so they catch a range
    // check that is off by one.
    const Case cases[] = {
        {'A', SettingsField::revive},         {'a', SettingsField::revive},
        {'B', SettingsField::commodityMode},  {'C', SettingsField::oreAmount},
        {'D', SettingsField::orgAmount},      {'E', SettingsField::equAmount},
        {'F', SettingsField::colonistAmount}, {'G', SettingsField::fighterMode},
        {'H', SettingsField::fighterAmount},  {'I', SettingsField::creditMode},
        {'J', SettingsField::creditAmount},   {'j', SettingsField::creditAmount},
        {'K', std::nullopt},                  {'@', std::nullopt},
        {'+', std::nullopt},                  {0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settingsFieldFor(c.key), c.field) << c.key;
        if (c.field) {
            // Clearing bit 0x20 turns a small letter into its capital: 'a' is 0x61 and becomes
            // 0x41, 'A'. Capitals do not have the bit and stay the same.
            EXPECT_EQ(keyOf(*c.field), c.key & ~0x20) << c.key;
        }
    }
}

TEST(SettingsFields, KindsAndRangeLines) {
    struct Case {
        SettingsField field;
        FieldKind kind;
        // Left empty for toggles and modes, where the loop does not ask for a range line.
        std::string rangeLine;  // amounts only
    };
    // The lowest amounts follow from the width of the entry: -99999 takes six characters, as
    // 100000 does, and -999999999 takes ten, as 1000000000 does. Fighters are bounded by their
    // 16-bit field instead.
    const Case cases[] = {
        {SettingsField::revive, FieldKind::yesNo, ""},
        {SettingsField::commodityMode, FieldKind::mode, ""},
        {SettingsField::oreAmount, FieldKind::amount, "Ore: -99999 to 100000"},
        {SettingsField::orgAmount, FieldKind::amount, "Org: -99999 to 100000"},
        {SettingsField::equAmount, FieldKind::amount, "Equ: -99999 to 100000"},
        {SettingsField::colonistAmount, FieldKind::amount, "Colonists: -99999 to 90000"},
        {SettingsField::fighterMode, FieldKind::mode, ""},
        {SettingsField::fighterAmount, FieldKind::amount, "Fighters: -32768 to 32767"},
        {SettingsField::creditMode, FieldKind::mode, ""},
        {SettingsField::creditAmount, FieldKind::amount, "Credit Amt: -999999999 to 1000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindOf(c.field), c.kind) << keyOf(c.field);
        if (c.kind == FieldKind::amount) {
            EXPECT_EQ(rangeLine(c.field), c.rangeLine);
        }
    }
}

// Negative numbers are kept (the game's own editor takes them) down to what
// the form's entry can hold; what is outside the range, or beyond the
// field's width, is refused.
TEST(SettingsFields, EachAmountBelowAtEachEndAndAbove) {
    struct Case {
        SettingsField field;
        // An empty value stands for a number too large to be parsed, which must be refused like
        // one out of range.
        std::optional<std::int32_t> typed;  // none: beyond 32 bits as typed
        // An empty value means refused. An accepted number is stored as typed, not clamped: 100001
        // ore is turned down and does not become 100000.
        std::optional<std::int32_t> stored;
    };
    const std::optional<std::int32_t> refused;
    const Case cases[] = {
        {SettingsField::oreAmount, -1, -1},
        {SettingsField::oreAmount, 0, 0},
        {SettingsField::oreAmount, 100000, 100000},
        {SettingsField::oreAmount, 100001, refused},
        {SettingsField::oreAmount, -99999, -99999},
        {SettingsField::oreAmount, -100000, refused},
        {SettingsField::oreAmount, INT32_MIN, refused},
        {SettingsField::oreAmount, std::nullopt, refused},
        {SettingsField::orgAmount, -5, -5},
        {SettingsField::orgAmount, 0, 0},
        {SettingsField::orgAmount, 100000, 100000},
        {SettingsField::orgAmount, 100001, refused},
        {SettingsField::equAmount, -5, -5},
        {SettingsField::equAmount, 0, 0},
        {SettingsField::equAmount, 100000, 100000},
        {SettingsField::equAmount, 100001, refused},
        {SettingsField::colonistAmount, -1, -1},
        {SettingsField::colonistAmount, -99999, -99999},
        {SettingsField::colonistAmount, -100000, refused},
        {SettingsField::colonistAmount, 0, 0},
        {SettingsField::colonistAmount, 90000, 90000},
        {SettingsField::colonistAmount, 90001, refused},
        // 16 bits wide: both ends of the field count.
        {SettingsField::fighterAmount, -32768, -32768},
        {SettingsField::fighterAmount, -32769, refused},
        {SettingsField::fighterAmount, 0, 0},
        {SettingsField::fighterAmount, 32767, 32767},
        {SettingsField::fighterAmount, 32768, refused},
        {SettingsField::fighterAmount, std::nullopt, refused},
        // Credits within 32 bits.
        {SettingsField::creditAmount, -1, -1},
        {SettingsField::creditAmount, -999999999, -999999999},
        {SettingsField::creditAmount, -1000000000, refused},
        {SettingsField::creditAmount, INT32_MIN, refused},
        {SettingsField::creditAmount, 0, 0},
        {SettingsField::creditAmount, 1000000000, 1000000000},
        {SettingsField::creditAmount, 1000000001, refused},
        {SettingsField::creditAmount, INT32_MAX, refused},
        {SettingsField::creditAmount, std::nullopt, refused},
        // A field that is no amount takes no number.
        {SettingsField::revive, 1, refused},
        {SettingsField::creditMode, 2, refused},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(1, keyOf(c.field)) + " " + (c.typed ? std::to_string(*c.typed) : "huge");
        // storedAmount is the bare rule; the rest of the loop checks that SettingsEdits::enter
        // follows it.
        EXPECT_EQ(storedAmount(c.field, c.typed), c.stored) << name;
        // Toggles and modes have no range line to compare a refusal with, so for them only the
        // rule itself is checked.
        if (kindOf(c.field) != FieldKind::amount) continue;
        // Fresh edits for each case, so that a touched mark can only come from this one entry.
        SettingsEdits edits;
        const std::int32_t before = valueOf(edits.values(), c.field);
        const Result entered = edits.enter(c.field, c.typed);
        if (c.stored) {
            EXPECT_TRUE(entered.isDone()) << name;
            EXPECT_EQ(valueOf(edits.values(), c.field), *c.stored) << name;
            EXPECT_TRUE(edits.touched(c.field)) << name;
        } else {
            EXPECT_EQ(entered.outcome, Outcome::failed) << name;
            // A refusal explains itself with the field's range line and nothing else.
            EXPECT_EQ(entered.lines, std::vector<std::string>{rangeLine(c.field)}) << name;
            EXPECT_EQ(valueOf(edits.values(), c.field), before) << name << ": the field keeps its value";
            // A refused entry must not count as an edit, or the old value would later be written
            // over the file.
            EXPECT_FALSE(edits.touched(c.field)) << name;
        }
    }
}

// Each toggle has two results, and odd values on file fall to one side: revive 7 reads as Yes and
// turns to 0, mode 0 reads as Fixed and turns to kCumulative.
TEST(SettingsFields, TogglesFlipAndTouchOnlyTheirField) {
    struct Case {
        SettingsField field;
        std::int16_t from;
        std::int16_t to;
    };
    const Case cases[] = {
        {SettingsField::revive, 0, 1},
        {SettingsField::revive, 1, 0},
        {SettingsField::revive, 7, 0},  // any nonzero is Yes
        {SettingsField::commodityMode, kFixed, kCumulative},
        {SettingsField::commodityMode, kCumulative, kFixed},
        {SettingsField::commodityMode, 0, kCumulative},  // an unknown mode shows as Fixed
        {SettingsField::fighterMode, kFixed, kCumulative},
        {SettingsField::fighterMode, kCumulative, kFixed},
        {SettingsField::creditMode, kFixed, kCumulative},
        {SettingsField::creditMode, kCumulative, kFixed},
    };
    for (const Case& c : cases) {
        RegenRecord read = RegenRecord::builtInDefaults();
        // All four switches start from the same value, so flipping a wrong one, or more than one,
        // shows in the loop below.
        read.revive = read.commodityMode = read.fighterMode = read.creditMode = c.from;
        SettingsEdits edits(read);
        edits.toggle(c.field);
        EXPECT_EQ(valueOf(edits.values(), c.field), c.to) << keyOf(c.field) << " from " << c.from;
        // Walks through the fields by number, which relies on SettingsField counting up from 0
        // without gaps to kSettingsFieldCount.
        for (int i = 0; i < kSettingsFieldCount; ++i) {
            const auto other = static_cast<SettingsField>(i);
            EXPECT_EQ(edits.touched(other), other == c.field) << keyOf(c.field) << " touched " << keyOf(other);
            if (other != c.field) {
                EXPECT_EQ(valueOf(edits.values(), other), valueOf(read, other));
            }
        }
    }
    SettingsEdits edits;
    // Toggling an amount is quietly ignored: the field is not marked, so nothing would be written
    // for it.
    edits.toggle(SettingsField::oreAmount);
    EXPECT_FALSE(edits.anyTouched()) << "an amount is typed, not toggled";
}

// What reaches the file: the touched fields, onto the settings as they are
// on file; every other field as the file has it.
TEST(SettingsFields, OnlyTouchedFieldsAreWrittenOntoTheFile) {
    // Two versions of the settings are in play: read is what the form was loaded with, onFile is
    // what the file holds by the time of saving.
    RegenRecord read = RegenRecord::builtInDefaults();
    read.oreAmount = 10;
    read.fighterAmount = 20;
    RegenRecord onFile = read;
    onFile.orgAmount = 999;     // changed by another program since the read
    onFile.creditAmount = 777;  // likewise

    SettingsEdits edits(read);
    EXPECT_FALSE(edits.anyTouched());
    ASSERT_TRUE(edits.enter(SettingsField::oreAmount, 55).isDone());
    // Typing the value already shown still marks the field as touched; what counts is the entry,
    // not whether the number differs.
    ASSERT_TRUE(edits.enter(SettingsField::fighterAmount, 20).isDone());  // the same value, typed
    edits.toggle(SettingsField::creditMode);
    EXPECT_TRUE(edits.anyTouched());

    RegenRecord written = onFile;
    // Copies only touched fields into the record it is given. Org 999 and credits 777 therefore
    // survive, although the form still holds the older values from the read.
    edits.applyTo(written);
    RegenRecord wanted = onFile;
    wanted.oreAmount = 55;
    wanted.fighterAmount = 20;
    // The toggle starts from the mode that was read, so the expected value is its opposite,
    // whichever one the defaults hold.
    wanted.creditMode = read.creditMode == kCumulative ? kFixed : kCumulative;
    EXPECT_EQ(written, wanted);

    // Clears the touched marks but not the values. The caller has to do this after a successful
    // write; otherwise the next save would write the same fields again over newer changes.
    edits.saved();
    EXPECT_FALSE(edits.anyTouched());
    EXPECT_EQ(edits.values().oreAmount, 55) << "saved edits stay on the form";
    written = onFile;
    edits.applyTo(written);
    // With no marks left, applyTo changes nothing, and ore is not set to 55 a second time.
    EXPECT_EQ(written, onFile) << "nothing touched since the save";

    edits.toggle(SettingsField::revive);
    // Reading again drops the pending revive toggle along with its mark and takes all values from
    // the file, so unsaved edits are lost at this point.
    edits.reread(onFile);
    EXPECT_FALSE(edits.anyTouched());
    EXPECT_EQ(edits.values(), onFile);
}

}  // namespace
