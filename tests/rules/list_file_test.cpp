// The list file's names: lines in UTF-8 become code page 437, other lines
// are taken byte for byte; the text-mode rules and the 41-character cut hold
// for both.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rules/list_file.h"
#include "support/game_dir.h"

using namespace orbitrant;

namespace {

struct NameCase {
    const char* label;
    std::string file;
    std::vector<std::string> names;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

// The bytes as C escapes, for failure messages.
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::vector<std::string> namesOf(const std::string& file) {
    GameDirectory dir;
    dir.writeText("names.txt", file);
    ListFile list(dir.access(), "names.txt");
    EXPECT_TRUE(list.isOpen());
    std::vector<std::string> names;
    std::string name;
    while (names.size() <= file.size() && list.nextName(name)) names.push_back(name);
    return names;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

class ListFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ListFileNames, AreTheLinesInCodePage437) {
    const NameCase& c = GetParam();
    const std::vector<std::string> names = namesOf(c.file);
    ASSERT_EQ(names.size(), c.names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], c.names[i]) << "name " << i << ": " << shown(names[i]) << ", expected "
                                        << shown(c.names[i]);
    }
}

const std::string kE = "\xC3\xA9";  // é in UTF-8; 0x82 in code page 437

INSTANTIATE_TEST_SUITE_P(
    Utf8, ListFileNames,
    ::testing::Values(
        NameCase{"EAcute", "Caf" + kE + "\n", {"Caf\x82"}},
        NameCase{"NTilde", "Espa\xC3\xB1" "a\nSe\xC3\xB1or\n", {"Espa\xA4" "a", "Se\xA4or"}},
        NameCase{"CapitalsSharpSAndGreek", "\xC3\x84\xC3\x96\xC3\x9C \xC3\x9F \xCE\xB1\xCE\xA3\n",
                 {"\x8E\x99\x9A \xE1 \xE0\xE4"}},
        NameCase{"BoxDrawingAndNoBreakSpace", "\xE2\x95\x94\xE2\x95\x90\xC2\xA0X\n", {"\xC9\xCD\xFFX"}},
        // One '?' for each character without a code page 437 form, however
        // many bytes it takes: euro, CJK, an emoji, a C1 control, and the PC
        // symbols that stand for control bytes.
        NameCase{"OutsideCodePage437", "\xE2\x82\xAC 1 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9A\x80\xC2\x85\n",
                 {"? 1 ?? ??"}},
        NameCase{"ControlPictureGlyphsAreNoControlBytes", "\xE2\x98\xBA\xE2\x86\x90\xE2\x8C\x82" + kE + "\n",
                 {"???\x82"}},
        NameCase{"AsciiControlsStayThemselves", "\tT" + kE + "\x1B\n", {"\tT\x82\x1B"}},
        NameCase{"PlainAsciiUnchanged", "Aldebaran\nBetelgeuse\n", {"Aldebaran", "Betelgeuse"}},
        // A line that is no UTF-8 is taken byte for byte: Latin-1, code page
        // 437 already, a sequence cut short by the line end or the file end,
        // a stray continuation byte, overlong forms, surrogates, beyond
        // U+10FFFF, and UTF-8 spoilt by one bad byte.
        NameCase{"InvalidLinesByteForByte",
                 "Caf\xE9\nCaf\x82\nAb\xC3\n\xE2\x82\nx\xA9y\n\xC0\xAF\n\xE0\x80\xAF\n\xED\xA0\x80\n\xF4\x90\x80\x80\n" +
                     kE + "\xFF\n\xF0\x9F\x9A",
                 {"Caf\xE9", "Caf\x82", "Ab\xC3", "\xE2\x82", "x\xA9y", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                  "\xF4\x90\x80\x80", kE + "\xFF", "\xF0\x9F\x9A"}},
        // Each line is judged on its own.
        NameCase{"LinesJudgedOneByOne", "Caf\xE9\nCaf" + kE + "\n", {"Caf\xE9", "Caf\x82"}},
        // The cut to 41 comes after the conversion: 45 characters of 90 bytes.
        NameCase{"FortyFiveCharacters", repeated(kE, 45) + "\nNext\n", {std::string(41, '\x82'), "Next"}},
        NameCase{"CutAtTheFortyFirstCharacter", std::string(40, 'a') + "\xC3\xB1" + repeated(kE, 4) + "\n",
                 {std::string(40, 'a') + "\xA4"}},
        // The whole line is judged, past the piece and past the cut.
        NameCase{"BadByteFarAlongTheLine", repeated(kE, 50) + "\xFF\n", {repeated(kE, 20) + "\xC3"}},
        NameCase{"BadByteAfterTheZeroByteIsNoPartOfTheName", "Caf" + kE + std::string(1, '\0') + "\xFF\n",
                 {"Caf\x82"}},
        // Text mode first: carriage returns go, even inside a character, and
        // byte 26 ends the file, even inside one.
        NameCase{"CarriageReturnsDroppedBeforeDecoding", "Caf\xC3\r\xA9\r\n", {"Caf\x82"}},
        NameCase{"Byte26InsideACharacter", "Caf" + kE + "\nAb\xC3\x1A\xA9\n", {"Caf\x82", "Ab\xC3"}},
        // A byte order mark opens the file, and is no part of the first name.
        NameCase{"ByteOrderMarkAtTheStart", "\xEF\xBB\xBF" "Alpha\n\xEF\xBB\xBF" "Beta\n", {"Alpha", "?Beta"}},
        NameCase{"ByteOrderMarkOnABadLineStays", "\xEF\xBB\xBF" "Caf\xE9\n", {"\xEF\xBB\xBF" "Caf\xE9"}},
        // No list of names has a line of more than 4096 bytes: the file is
        // read no further.
        NameCase{"AnEndlessLineEndsTheList", "Alpha\n" + std::string(5000, 'x') + "\nBeta\n", {"Alpha"}},
        NameCase{"ALongLineWithinTheBound", std::string(4000, 'y') + "\nBeta\n", {std::string(41, 'y'), "Beta"}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

// Anything but a regular file is refused at once, as a file that would not
// open: a FIFO without a writer (which would hold the open), a directory, a
// device that never ends.
TEST(ListFileKinds, OnlyARegularFileOpens) {
    GameDirectory dir;
    ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.at("folder").c_str(), 0700), 0);
    for (const char* name : {"pipe", "folder", "/dev/zero", "missing"}) {
        EXPECT_FALSE(ListFile(dir.access(), name).isOpen()) << name;
    }
    dir.writeText("names", "Vega\n");
    EXPECT_TRUE(ListFile(dir.access(), "names").isOpen());
}

}  // namespace
