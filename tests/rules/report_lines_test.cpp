// The location report's text, without a file: its frame, and each row's
// name and sector in their columns.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/report_file.h"

using namespace orbitrant;

namespace {

// Compares the whole text that reportText returns, byte for byte, with one put together as kHead,
// the row lines and kRule. A changed width, rule or CRLF line end therefore fails both tests.
const std::string kHead =
    "\r\nOrbitrant Location Report\r\n\r\n"
    "Planet Name                                Sector\r\n"
    "------------------------------------------ ------\r\n";
const std::string kRule = "------------------------------------------ ------\r\n";

TEST(ReportLines, EachRowInItsColumns) {
    struct Case {
        ReportRow row;
        std::string line;
    };
    const std::string name41(41, 'N');
    // The name is padded or cut to 41 characters. After it come three blanks and the sector, set
    // right in four places: 5 gets three more blanks, 1234 none. A longer number is not cut, so
    // 32767 and -32768 run further right.
    const Case cases[] = {
        {{"Nova", 5}, "Nova" + std::string(37, ' ') + "      5\r\n"},
        {{"Nova", 1234}, "Nova" + std::string(37, ' ') + "   1234\r\n"},
        {{"Nova", 32767}, "Nova" + std::string(37, ' ') + "   32767\r\n"},
        {{"Nova", -1}, "Nova" + std::string(37, ' ') + "     -1\r\n"},
        {{"Nova", -32768}, "Nova" + std::string(37, ' ') + "   -32768\r\n"},
        {{"", 7}, std::string(41, ' ') + "      7\r\n"},
        {{name41, 20}, name41 + "     20\r\n"},
        {{name41 + "XYZ", 20}, name41 + "     20\r\n"},  // cut to the name's 41 characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportText({c.row}), kHead + c.line + kRule) << c.row.name << " " << c.row.sector;
    }
}

TEST(ReportLines, NoRowsAndRowsInTheOrderGiven) {
    EXPECT_EQ(reportText({}), kHead + kRule);
    const std::string pad(37, ' ');
    // Zeta stays ahead of Alfa: the rows are not sorted.
    EXPECT_EQ(reportText({{"Zeta", 9}, {"Alfa", 10}}),
              kHead + "Zeta" + pad + "      9\r\n" + "Alfa" + pad + "     10\r\n" + kRule);
}

}  // namespace
