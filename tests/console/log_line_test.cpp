#include "console/log_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

using namespace orbitrant;

namespace {

// 2023-11-14 22:13:20, as the platform hands the local time over.
std::tm when() {
    std::tm local{};
    local.tm_year = 123;
    local.tm_mon = 10;
    local.tm_mday = 14;
    local.tm_hour = 22;
    local.tm_min = 13;
    local.tm_sec = 20;
    return local;
}

// Every line of a run's log, as each destination receives it: the journal
// reads the priority in front (and stamps the time itself), a log file gets
// the local time, a terminal the bare line; no destination gets a control
// byte.
TEST(LogLine, EachDestinationGetsTheLineInItsForm) {
    struct Case {
        const char* name;
        Severity severity;
        LineDestination destination;
        std::string text;
        std::string expected;
    };
    const std::string stamp = "2023-11-14 22:13:20 ";
    const Case cases[] = {
        {"journal error", Severity::error, LineDestination::journal, "orbitrant: cannot read TWCFIG.DAT",
         "<3>orbitrant: cannot read TWCFIG.DAT\n"},
        {"journal busy", Severity::warning, LineDestination::journal, "orbitrant: the game files are busy",
         "<4>orbitrant: the game files are busy\n"},
        {"journal rebuild notice", Severity::warning, LineDestination::journal, "ZORVELIX.DAT rebuilt",
         "<4>ZORVELIX.DAT rebuilt\n"},
        {"journal summary", Severity::info, LineDestination::journal, "Moved 2 wanderers",
         "<6>Moved 2 wanderers\n"},
        {"journal control bytes", Severity::info, LineDestination::journal, "<3>a\x1b[31m\nb",
         "<6><3>a?[31m?b\n"},
        {"log error", Severity::error, LineDestination::stampedLog, "orbitrant: failed", stamp + "orbitrant: failed\n"},
        {"log warning", Severity::warning, LineDestination::stampedLog, "busy", stamp + "busy\n"},
        {"log summary", Severity::info, LineDestination::stampedLog, "Moved 2 wanderers",
         stamp + "Moved 2 wanderers\n"},
        {"plain error", Severity::error, LineDestination::plain, "orbitrant: failed", "orbitrant: failed\n"},
        {"plain summary", Severity::info, LineDestination::plain, "Moved 2 wanderers", "Moved 2 wanderers\n"},
        {"plain high bytes", Severity::warning, LineDestination::plain, "box \xC9\xCD\xBB csi \x9B",
         "box ??? csi ?\n"},
        {"plain zero byte", Severity::error, LineDestination::plain, std::string("x\0y", 3), "x?y\n"},
        {"plain empty", Severity::info, LineDestination::plain, "", "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logLineBytes(c.text, c.severity, c.destination, when()), c.expected) << c.name;
    }
}

TEST(LogLine, PrioritiesAreThoseOfSyslog) {
    EXPECT_EQ(journalPriority(Severity::error), 3);
    EXPECT_EQ(journalPriority(Severity::warning), 4);
    EXPECT_EQ(journalPriority(Severity::info), 6);
}

// "YYYY-MM-DD HH:MM:SS ", each field zero-padded; a time the system could
// not give (all zero) still makes a stamp of the same width.
TEST(LogLine, TimeStampIsTheDateAndTimeZeroPadded) {
    std::tm early{};
    early.tm_year = 100;
    early.tm_mon = 0;
    early.tm_mday = 2;
    early.tm_hour = 3;
    early.tm_min = 4;
    early.tm_sec = 5;
    EXPECT_EQ(timeStamp(early), "2000-01-02 03:04:05 ");
    EXPECT_EQ(timeStamp(when()), "2023-11-14 22:13:20 ");
    EXPECT_EQ(timeStamp(std::tm{}).size(), 20u);
}

}  // namespace
