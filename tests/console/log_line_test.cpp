#include "console/log_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "console_test_support.h"

using namespace orbitrant;

namespace {

constexpr std::time_t kWhen = 1700000000;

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
    const std::string stamp = localTimeStamp(kWhen);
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
        EXPECT_EQ(logLineBytes(c.text, c.severity, c.destination, kWhen), c.expected) << c.name;
    }
}

TEST(LogLine, PrioritiesAreThoseOfSyslog) {
    EXPECT_EQ(journalPriority(Severity::error), 3);
    EXPECT_EQ(journalPriority(Severity::warning), 4);
    EXPECT_EQ(journalPriority(Severity::info), 6);
}

std::string idOf(int fd) {
    struct stat file {};
    EXPECT_EQ(::fstat(fd, &file), 0);
    return std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
}

// JOURNAL_STREAM names the journal's stream by device and inode; only an
// exact, well-formed match makes a descriptor the journal.
TEST(LogLine, TheJournalIsTheStreamThatJournalStreamNames) {
    Pipe journal;
    Pipe other;
    const std::string id = idOf(journal.writeEnd());
    struct Case {
        const char* name;
        std::string value;
        bool isJournal;
    };
    const Case cases[] = {
        {"exact", id, true},
        {"another stream", idOf(other.writeEnd()), false},
        {"empty", "", false},
        {"no colon", "12345", false},
        {"no inode", id.substr(0, id.find(':') + 1), false},
        {"no device", id.substr(id.find(':')), false},
        {"trailing text", id + "x", false},
        {"a sign", "-" + id, false},
        {"spaces", " " + id, false},
        {"too large", "99999999999999999999999:1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isJournalStream(journal.writeEnd(), c.value.c_str()), c.isJournal) << c.name << ": " << c.value;
    }
    EXPECT_FALSE(isJournalStream(journal.writeEnd(), nullptr));
    EXPECT_FALSE(isJournalStream(-1, id.c_str()));
}

// Written to a descriptor: the journal's form only when the error output is
// the journal, whatever the stamp asks for.
TEST(LogLine, WrittenLinesFollowTheErrorOutput) {
    Pipe out;
    const char* saved = std::getenv("JOURNAL_STREAM");
    const std::string savedValue = saved ? saved : "";
    ::unsetenv("JOURNAL_STREAM");
    EXPECT_TRUE(writeLogLine(out.writeEnd(), Severity::warning, "busy"));
    EXPECT_EQ(out.take(), "busy\n");
    ASSERT_EQ(::setenv("JOURNAL_STREAM", idOf(STDERR_FILENO).c_str(), 1), 0);
    EXPECT_TRUE(writeLogLine(out.writeEnd(), Severity::warning, "busy", LineStamp::localTime));
    EXPECT_EQ(out.take(), "<4>busy\n");
    if (saved) {
        ::setenv("JOURNAL_STREAM", savedValue.c_str(), 1);
    } else {
        ::unsetenv("JOURNAL_STREAM");
    }
}

}  // namespace
