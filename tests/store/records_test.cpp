/*
 * Pins the on-disk form of planet and regen records, the test for the creator marker, and the
 * reading of the sector count from TWCFIG.DAT. The layout tests set fields and look at encoded
 * bytes, or set bytes and look at decoded fields, with numbers stored low byte first at fixed
 * offsets, aligned or not. A round trip over patterned bytes then covers the bytes that no field
 * test names. The marker tests change one thing in a fresh record and ask both marker predicates.
 * The sector count tests write a config file into a test directory and read it back through the
 * store's file interface.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "store/game_config.h"
#include "store/records.h"
#include "support/failures.h"
#include "support/game_dir.h"
#include "support/test_names.h"

using namespace orbitrant;

namespace {

// The buffer starts as 0xEE rather than zero, so a byte that encode() leaves out shows up even
// where zero is expected. encode() writes through a bare pointer, so the buffer must already have
// the full record size.
Bytes encoded(const PlanetRecord& record) {
    Bytes bytes(kPlanetRecordSize, 0xEE);
    record.encode(bytes.data());
    return bytes;
}

Bytes encoded(const RegenRecord& record) {
    Bytes bytes(kRegenRecordSize, 0xEE);
    record.encode(bytes.data());
    return bytes;
}

// A record whose every byte differs from its neighbours, so that a field
// taken from the wrong offset shows.
Bytes patternBytes(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The step of 37 is odd, so no value repeats within 256 bytes: the bytes run 11, 48, 85
        // and so on, and byte 7 is 270 cut to 14. Two swapped or shifted fields therefore cannot
        // cancel out.
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    return bytes;
}

}  // namespace

TEST(PlanetRecordLayout, FieldsSitAtTheirOffsets) {
    // Multi-byte fields get a different value in each byte, so a wrong byte order shows as well as
    // a wrong offset.
    PlanetRecord record;
    record.nameLength = 3;
    record.creatorLength = 11;
    record.creationBytes = {0xBD, 0xE8, 0x10, 0x05};
    record.colonistsOre = 0x01020304;
    record.colonistsOrg = 0x05060708;
    record.colonistsEqu = -2;
    record.ore = 0x11121314;
    record.org = 0x21222324;
    record.equ = 0x31323334;
    record.spare112 = 0x70;
    record.spare113 = 0x71;
    record.spare114 = 0x72;
    record.kind = 6;
    record.fighters = 0x41424344;
    record.spare120 = 1;
    record.sector = 0x1234;
    record.active = 1;
    record.spare124 = 0x7C;
    record.spare125 = 0x7D;
    record.moveCleared = 0x5152;
    record.spare128 = 0x6162;
    record.credits = 1.5;  // 0x3FF8000000000000
    record.spare138 = -1;
    const Bytes bytes = encoded(record);

    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[42], 11);
    EXPECT_EQ((Bytes(bytes.begin() + 84, bytes.begin() + 88)), (Bytes{0xBD, 0xE8, 0x10, 0x05}));
    EXPECT_EQ((Bytes(bytes.begin() + 88, bytes.begin() + 92)), (Bytes{0x04, 0x03, 0x02, 0x01}));
    // -2 is 0xFFFFFFFE in two's complement, so the low byte 0xFE comes first.
    EXPECT_EQ((Bytes(bytes.begin() + 96, bytes.begin() + 100)), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(bytes[100], 0x14);
    EXPECT_EQ(bytes[104], 0x24);
    EXPECT_EQ(bytes[108], 0x34);
    EXPECT_EQ(bytes[112], 0x70);
    EXPECT_EQ(bytes[114], 0x72);
    EXPECT_EQ(bytes[115], 6);
    EXPECT_EQ((Bytes(bytes.begin() + 116, bytes.begin() + 120)), (Bytes{0x44, 0x43, 0x42, 0x41}));
    EXPECT_EQ(bytes[120], 1);
    // The sector starts at the odd offset 121, directly behind the single byte at 120. A natively
    // aligned 16-bit field would slip to 122 and push everything after it out of place.
    EXPECT_EQ(bytes[121], 0x34);
    EXPECT_EQ(bytes[122], 0x12);
    EXPECT_EQ(bytes[123], 1);
    EXPECT_EQ(bytes[124], 0x7C);
    EXPECT_EQ(bytes[125], 0x7D);
    EXPECT_EQ(bytes[126], 0x52);
    EXPECT_EQ(bytes[128], 0x62);
    EXPECT_EQ((Bytes(bytes.begin() + 130, bytes.begin() + 138)),
              (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    EXPECT_EQ(bytes[138], 0xFF);
    EXPECT_EQ(bytes[139], 0xFF);
}

TEST(PlanetRecordLayout, DecodeThenEncodeGivesEveryByteBack) {
    const Bytes original = patternBytes(kPlanetRecordSize);
    // Besides the numbers, this covers text behind the stated length: byte 0 is 11 here, yet the
    // name bytes after the eleventh character must survive too. A decode that kept only the
    // visible name would lose them.
    EXPECT_EQ(encoded(PlanetRecord::decode(original.data())), original);
}

TEST(PlanetRecordLayout, UnalignedSectorAndCreditsAreReadFromTheirOffsets) {
    Bytes bytes(kPlanetRecordSize, 0);
    // 0xE8 + 0x03 * 256 = 232 + 768 = 1000.
    bytes[121] = 0xE8;
    bytes[122] = 0x03;
    const double credits = 98765.25;
    std::uint64_t bits;
    // Copying the bits into an integer lets the loop below lay them out low byte first by
    // shifting, whatever the byte order of the machine running the test.
    std::memcpy(&bits, &credits, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        bytes[130 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    const PlanetRecord record = PlanetRecord::decode(bytes.data());
    EXPECT_EQ(record.sector, 1000);
    EXPECT_EQ(record.credits, 98765.25);
    EXPECT_EQ(record.active, 0);
}

TEST(PlanetRecordLayout, ZeroCreditsAreEightZeroBytes) {
    PlanetRecord record;
    record.credits = 0.0;
    const Bytes bytes = encoded(record);
    // Zero is worth its own test because the buffer was filled with 0xEE: the encoder has to write
    // the eight bytes and may not skip a zero value.
    EXPECT_EQ((Bytes(bytes.begin() + 130, bytes.begin() + 138)), Bytes(8, 0));
}

TEST(PlanetRecordName, ReadsTheLengthByteButNeverMoreThan41Characters) {
    Bytes bytes = patternBytes(kPlanetRecordSize);
    for (std::size_t i = 1; i <= 41; ++i) {
        bytes[i] = 'a';
    }
    bytes[0] = 5;
    EXPECT_EQ(PlanetRecord::decode(bytes.data()).name(), "aaaaa");
    // The text takes bytes 1 to 41 and byte 42 is the creator's length. Trusting a length of 255
    // would run on into the creator and the numbers behind it.
    bytes[0] = 255;
    EXPECT_EQ(PlanetRecord::decode(bytes.data()).name(), std::string(41, 'a'));
    // The text bytes still hold 'a', so the empty result comes from the length byte and not from
    // the text.
    bytes[0] = 0;
    EXPECT_EQ(PlanetRecord::decode(bytes.data()).name(), "");
}

TEST(PlanetRecordName, SetNameWritesLengthCharactersAndOptionalZero) {
    PlanetRecord record;
    record.nameText.fill('x');
    record.setName("Wanderer", true);
    EXPECT_EQ(record.nameLength, 8);
    EXPECT_EQ(record.name(), "Wanderer");
    // The optional zero lands right behind the eight characters, and the rest of the field keeps
    // its old contents, as the 'x' at index 9 shows.
    EXPECT_EQ(record.nameText[8], 0);
    EXPECT_EQ(record.nameText[9], 'x');

    record.nameText.fill('x');
    record.setName("Kest", false);
    EXPECT_EQ(record.nameText[4], 'x');

    record.setName(std::string(45, 'n'), true);  // cut to 41, no room for a zero
    // The length byte must give the cut length, 41. If it kept 45, it would claim characters that
    // the field does not hold.
    EXPECT_EQ(record.nameLength, 41);
    EXPECT_EQ(record.name(), std::string(41, 'n'));
}

TEST(RegenRecordLayout, FieldsSitAtTheirOffsets) {
    RegenRecord record;
    record.revive = 1;
    record.commodityMode = 7;
    record.oreAmount = 0x01020304;
    record.orgAmount = 0x11121314;
    record.equAmount = 0x21222324;
    record.colonistAmount = 0x31323334;
    record.creditMode = 0x4142;
    record.creditAmount = -1;
    record.fighterMode = 0x5152;
    record.fighterAmount = 0x6162;
    const Bytes bytes = encoded(record);
    // The fields start at 0, 2, 4, 8, 12, 16, 20, 22, 26 and 28, which makes 30 bytes. The credit
    // amount is four bytes wide at 22, not a multiple of four, so there is no padding before it.
    const Bytes expected = {1,    0,    7,    0,    4,    3,    2,    1,    0x14, 0x13,
                            0x12, 0x11, 0x24, 0x23, 0x22, 0x21, 0x34, 0x33, 0x32, 0x31,
                            0x42, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0x52, 0x51, 0x62, 0x61};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(RegenRecord::decode(bytes.data()), record);
}

TEST(RegenRecordLayout, FighterAmountIsSixteenBitsAtTwentyEight) {
    // Four extra bytes keep a too wide read inside the buffer, so it fails on the value: 32 bits
    // from offset 28 would give 0x77771234 instead of 0x1234.
    Bytes bytes(kRegenRecordSize + 4, 0);
    bytes[28] = 0x34;
    bytes[29] = 0x12;
    bytes[30] = 0x77;  // beyond the record: must not be read
    bytes[31] = 0x77;
    EXPECT_EQ(RegenRecord::decode(bytes.data()).fighterAmount, 0x1234);
}

TEST(RegenRecordLayout, BuiltInDefaults) {
    const RegenRecord defaults = RegenRecord::builtInDefaults();
    // Read by offset: revive 0, commodity mode 2, ore, organics and equipment 100 each, colonists
    // 60, credit and fighter modes 2 with amounts of 0.
    const Bytes expected = {0, 0, 2, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0,
                            0, 60, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(encoded(defaults), expected);
}

TEST(CreatorMarkerTest, NineteenBytesNoneZeroStartingImagination) {
    // The length of 11 leaves out the literal's terminating zero, which the marker does not have
    // at that place.
    EXPECT_EQ(std::memcmp(CreatorMarker.data(), "Imagination", 11), 0);
    for (std::uint8_t byte : CreatorMarker) {
        EXPECT_NE(byte, 0);
    }
}

// One change to a fresh wanderer record and the two answers expected afterwards. `alone` is the
// stricter one: it also needs a zero right behind the marker.
struct MarkerCase {
    const char* what;
    void (*change)(PlanetRecord&);
    bool carries;
    bool alone;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text in a failure
// instead of the raw bytes of the struct.
void PrintTo(const MarkerCase& c, std::ostream* out) { *out << c.what; }

class MarkerTests : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerTests, CarriesAndAlone) {
    PlanetRecord record = makeWanderer("Wanderer", 5);
    GetParam().change(record);
    EXPECT_EQ(carriesMarker(record), GetParam().carries);
    EXPECT_EQ(carriesMarkerAlone(record), GetParam().alone);
}

// The creator text starts at byte 43, so index 11 is byte 54 and index 19 is byte 62, the first
// byte behind the 19 of the marker. The rows show that the length byte and the active flag have no
// say, and that of the bytes behind the marker, byte 62 counts while byte 63 does not.
INSTANTIATE_TEST_SUITE_P(
    Records, MarkerTests,
    ::testing::Values(
        MarkerCase{"as created", [](PlanetRecord&) {}, true, true},
        MarkerCase{"destroyed", [](PlanetRecord& r) { r.active = 0; }, true, true},
        MarkerCase{"length byte 0", [](PlanetRecord& r) { r.creatorLength = 0; }, true, true},
        MarkerCase{"length byte 41", [](PlanetRecord& r) { r.creatorLength = 41; }, true, true},
        MarkerCase{"length byte 200", [](PlanetRecord& r) { r.creatorLength = 200; }, true, true},
        MarkerCase{"byte 62 nonzero", [](PlanetRecord& r) { r.creatorText[19] = 'X'; }, true, false},
        MarkerCase{"bytes after 62 nonzero", [](PlanetRecord& r) { r.creatorText[20] = 'X'; }, true, true},
        MarkerCase{"deleted: zero at 43", [](PlanetRecord& r) { r.creatorText[0] = 0; }, false, false},
        MarkerCase{"Imagination with zero at 54", [](PlanetRecord& r) { r.creatorText[11] = 0; }, false,
                   false},
        MarkerCase{"last marker byte differs",
                   [](PlanetRecord& r) { r.creatorText[18] = static_cast<std::uint8_t>(r.creatorText[18] + 1); },
                   false, false}),
    NamedBy<&MarkerCase::what>());

TEST(CreatorBeginsWith, ComparesAsManyBytesAsTheMarkerHolds) {
    PlanetRecord record = makeGamePlanet("Terra", 3);
    const std::uint8_t rylos[] = {'R', 'y', 'l', 'o', 's'};
    // Differs from the stored creator in the third byte, so a comparison that stopped after two
    // would wrongly match.
    const std::uint8_t other[] = {'R', 'y', 'x'};
    EXPECT_TRUE(creatorBeginsWith(record, rylos, sizeof rylos));
    EXPECT_FALSE(creatorBeginsWith(record, other, sizeof other));
    EXPECT_FALSE(carriesMarker(record));
}

class SectorCountTest : public ::testing::Test {
protected:
    GameDirectory dir;
};

TEST_F(SectorCountTest, ReadsLittleEndianAt124) {
    Bytes config = configFileBytes(0);
    config[124] = 0xE8;
    config[125] = 0x03;
    dir.writeFile("TWCFIG.DAT", config);
    EXPECT_EQ(readSectorCount(dir.files()).valueOr(0), 1000);
}

TEST_F(SectorCountTest, NameMatchedWithoutRegardToCase) {
    dir.writeFile("twcfig.dat", configFileBytes(20000));
    EXPECT_EQ(readSectorCount(dir.files()).valueOr(0), 20000);
}

TEST_F(SectorCountTest, NegativeValueIsReadAsSigned) {
    // -5 is stored as 0xFFFB, which would come out as 65531 if read unsigned.
    dir.writeFile("TWCFIG.DAT", configFileBytes(-5));
    EXPECT_EQ(readSectorCount(dir.files()).valueOr(0), -5);
}

TEST_F(SectorCountTest, MissingOrShortFileGivesNothing) {
    EXPECT_EQ(failureKind(readSectorCount(dir.files())), FailureKind::notFound);
    EXPECT_EQ(failedFile(readSectorCount(dir.files())), "TWCFIG.DAT");
    // 125 bytes end after the low byte of the count at 124. The 126 bytes further down are the
    // shortest file that holds both, giving 0x0101 = 257.
    dir.writeFile("TWCFIG.DAT", Bytes(125, 1));
    EXPECT_EQ(failureKind(readSectorCount(dir.files())), FailureKind::pastEnd) << "too short to hold the count";
    EXPECT_EQ(failedFile(readSectorCount(dir.files())), "TWCFIG.DAT");
    dir.writeFile("TWCFIG.DAT", Bytes(126, 1));
    EXPECT_EQ(readSectorCount(dir.files()).valueOr(0), 0x0101);
}
