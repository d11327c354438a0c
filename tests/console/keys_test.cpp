/*
 * Pins down the key value that holds either a character byte or an extended key, two kinds that
 * stay unequal even when their numbers match. The tests build keys from both kinds, compare them,
 * and run them through the helpers for scan codes, function keys, upper case and names. No state
 * is shared between the tests, so they can run in any order.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>

using namespace orbitrant;

namespace {

// An extended key is never the ordinary key whose byte equals its scan code:
// Left (75) is no 'K', F9 (67) no 'C'.
TEST(Key, AnExtendedKeyIsNeverACharacter) {
    // Both sides of a pair carry the same number: 'K' is byte 75, the scan code of Left, and
    // Shift-Tab is 15 like character 15. A comparison by number alone would call them equal.
    const Key pairs[][2] = {
        {ExtendedKey::left, 'K'},
        {ExtendedKey::f9, 'C'},
        {static_cast<ExtendedKey>('Y'), 'Y'},
        {ExtendedKey::shiftTab, Key::character(15)},
    };
    for (const auto& pair : pairs) {
        EXPECT_NE(pair[0], pair[1]) << pair[0];
        EXPECT_TRUE(pair[0].isExtended());
        EXPECT_FALSE(pair[1].isExtended());
        EXPECT_EQ(pair[0].character(), 0) << "an extended key types nothing";
        EXPECT_FALSE(pair[1].extended().has_value());
    }
}

TEST(Key, CharactersAndExtendedKeysCompareByWhatTheyAre) {
    EXPECT_EQ(Key('y'), Key::character('y'));
    EXPECT_EQ(Key('\x82'), Key::character(0x82)) << "a char literal is its code page 437 byte";
    EXPECT_EQ(Key::character(0x82).character(), 0x82);
    EXPECT_EQ(Key(ExtendedKey::f1), ExtendedKey::f1);
    EXPECT_EQ(Key(ExtendedKey::f1).extended(), ExtendedKey::f1);
    EXPECT_NE(Key(ExtendedKey::f1), ExtendedKey::f2);
    EXPECT_EQ(keys::escape, Key::character(27));
    EXPECT_EQ(keys::enter, Key::character(13));
    EXPECT_EQ(keys::backspace, Key::character(8));
}

// The scan codes a PC keyboard gives, which a platform reading them (the
// Windows console) builds keys from.
TEST(Key, ExtendedKeysCarryTheirPcScanCodes) {
    struct Case {
        ExtendedKey key;
        int scanCode;
    };
    const Case cases[] = {
        {ExtendedKey::shiftTab, 15}, {ExtendedKey::f1, 59},        {ExtendedKey::f10, 68},
        {ExtendedKey::home, 71},     {ExtendedKey::up, 72},        {ExtendedKey::pageUp, 73},
        {ExtendedKey::left, 75},     {ExtendedKey::right, 77},     {ExtendedKey::end, 79},
        {ExtendedKey::down, 80},     {ExtendedKey::pageDown, 81},  {ExtendedKey::insert, 82},
        {ExtendedKey::deleteKey, 83}, {ExtendedKey::f11, 133},     {ExtendedKey::f12, 134},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanCode(c.key), c.scanCode) << Key(c.key);
        // The way back matters too: casting a raw scan code to the enum has to give the named key,
        // so 133 becomes F11 without a lookup.
        EXPECT_EQ(Key(static_cast<ExtendedKey>(c.scanCode)), c.key);
    }
    // The scan codes are not one run: F10 is 68 but F11 is 133, so adding n to a base would go
    // wrong after F10.
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(keyName(functionKey(n)), "F" + std::to_string(n));
    }
}

TEST(Key, UpperCaseTurnsOnlyLettersAToZ) {
    EXPECT_EQ(upperCase(Key('y')), 'Y');
    EXPECT_EQ(upperCase(Key('Y')), 'Y');
    EXPECT_EQ(upperCase(Key('1')), '1');
    EXPECT_EQ(upperCase(Key('\x84')), Key('\x84')) << "a umlaut stays";
    EXPECT_EQ(upperCase(keys::escape), keys::escape);
    // The number here is 121, the byte of 'y', yet it must not become 89, because an extended key
    // has no case.
    EXPECT_EQ(upperCase(Key(static_cast<ExtendedKey>('y'))), static_cast<ExtendedKey>('y'));
    EXPECT_EQ(upperCase('q'), 'Q');
}

TEST(Key, Names) {
    EXPECT_EQ(keyName(ExtendedKey::f1), "F1");
    EXPECT_EQ(keyName(ExtendedKey::deleteKey), "Delete");
    EXPECT_EQ(keyName(ExtendedKey::shiftTab), "Shift-Tab");
    // A scan code without a name of its own is shown by its decimal number.
    EXPECT_EQ(keyName(static_cast<ExtendedKey>(94)), "extended 94");
    EXPECT_EQ(keyName('a'), "'a'");
    EXPECT_EQ(keyName(keys::escape), "ESC");
    EXPECT_EQ(keyName(keys::enter), "Enter");
    EXPECT_EQ(keyName(Key::character(0x82)), "0x82");
}

}  // namespace
