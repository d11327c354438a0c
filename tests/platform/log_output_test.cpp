/*
 * Sends log lines through pipes and compares what arrives byte for byte, so that text, time stamp
 * and journal prefix are all checked as a reader of the descriptor would get them. The tests go
 * from DescriptorLineOutput, which writes to one fixed descriptor, to isJournalStream, which
 * matches a descriptor against a "device:inode" text, and on to writeLogLine, which joins both by
 * way of JOURNAL_STREAM. That variable belongs to the whole process, so the tests that change it
 * keep a copy of its value and put it back at the end.
 */
#include "platform/local_time.h"
#include "platform/posix/log_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix_test_support.h"

using namespace orbitrant;

namespace {

// The lines of an unattended run: printable ASCII only, each on its
// descriptor at once, with the local date and time in front unless told
// otherwise.
TEST(LogOutput, LinesArePrintableAndStampedWithTheLocalTime) {
    struct Case {
        std::string text;
        std::string line;
    };
    const Case cases[] = {
        {"Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.",
         "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written.\n"},
        {"a\x1b[31mb", "a?[31mb\n"},
        {"box \xC9\xCD\xBB bell \x07 csi \x9B", "box ??? bell ? csi ?\n"},
        {std::string("x\0y", 3), "x?y\n"},
    };
    // Copied into a string because the pointer from getenv may no longer hold once the environment
    // changes. With the variable unset, a test run under a journal cannot alter the expected
    // lines.
    const char* saved = std::getenv("JOURNAL_STREAM");
    const std::string savedValue = saved ? saved : "";
    ::unsetenv("JOURNAL_STREAM");
    for (const Case& c : cases) {
        Pipe out;
        Pipe err;
        DescriptorLineOutput stampedOut(out.writeEnd(), LineStamp::localTime);
        DescriptorLineOutput stampedErr(err.writeEnd(), LineStamp::localTime);
        // The second may change between the two writes, so a stamp may match the time taken before
        // them or the one taken after.
        const std::time_t before = std::time(nullptr);
        EXPECT_TRUE(stampedOut.writeLine(Severity::info, c.text));
        EXPECT_TRUE(stampedErr.writeLine(Severity::error, c.text));
        const std::time_t after = std::time(nullptr);
        for (const std::string& written : {out.take(), err.take()}) {
            // "YYYY-MM-DD HH:MM:SS " of a moment during the call.
            ASSERT_GE(written.size(), 20u) << written;
            const std::string stamp = written.substr(0, 20);
            EXPECT_TRUE(stamp == timeStamp(localTime(before)) || stamp == timeStamp(localTime(after))) << stamp;
            EXPECT_EQ(written.substr(20), c.line);
        }

        // The pipes were emptied above, so these lines arrive alone. Reading both pipes after each
        // write also shows that nothing went to the other descriptor.
        DescriptorLineOutput plainOut(out.writeEnd(), LineStamp::none);
        DescriptorLineOutput plainErr(err.writeEnd(), LineStamp::none);
        EXPECT_TRUE(plainOut.writeLine(Severity::info, c.text));
        EXPECT_EQ(out.take(), c.line);
        EXPECT_EQ(err.take(), "");
        EXPECT_TRUE(plainErr.writeLine(Severity::warning, c.text));
        EXPECT_EQ(err.take(), c.line);
        EXPECT_EQ(out.take(), "");
    }
    // With no earlier value there is nothing to do: the variable is already unset.
    if (saved) {
        ::setenv("JOURNAL_STREAM", savedValue.c_str(), 1);
    }
}

TEST(LogOutput, AFailedWriteIsSaid) {
    DescriptorLineOutput closed(-1, LineStamp::none);
    EXPECT_FALSE(closed.writeLine(Severity::error, "lost"));
}

// Builds the form JOURNAL_STREAM uses, device and inode in decimal with a colon between, such as
// "13:4711".
std::string idOf(int fd) {
    struct stat file {};
    EXPECT_EQ(::fstat(fd, &file), 0);
    return std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino);
}

// JOURNAL_STREAM names the journal's stream by device and inode; only an
// exact, well-formed match makes a descriptor the journal.
TEST(LogOutput, TheJournalIsTheStreamThatJournalStreamNames) {
    Pipe journal;
    Pipe other;
    const std::string id = idOf(journal.writeEnd());
    struct Case {
        const char* name;
        std::string value;
        bool isJournal;
    };
    // The malformed values are mostly cut from the real id, so that a lenient parser would accept
    // them: for "13:4711" they are "13:", ":4711", "13:4711x", "-13:4711" and " 13:4711". The last
    // value has 23 digits, more than 64 bits can hold.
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
    // Null is what getenv gives for an unset variable, and -1 has no device or inode to compare.
    EXPECT_FALSE(isJournalStream(journal.writeEnd(), nullptr));
    EXPECT_FALSE(isJournalStream(-1, id.c_str()));
}

// Each descriptor in the journal's form only when it is itself the journal,
// whatever the stamp asks for; the other one keeps its stamp.
TEST(LogOutput, EachStreamTakesItsOwnForm) {
    Pipe journal;
    Pipe file;
    const char* saved = std::getenv("JOURNAL_STREAM");
    const std::string savedValue = saved ? saved : "";
    struct Case {
        const char* name;
        std::string journalStream;
        std::string toJournal;  // what the journal's pipe gets, the stamp left out
        std::string toFile;
        bool fileStamped;
    };
    const Case cases[] = {
        {"NoJournal", "", "busy\n", "busy\n", true},
        {"OneStreamIsTheJournal", idOf(journal.writeEnd()), "<4>busy\n", "busy\n", true},
        {"TheOtherStreamIsTheJournal", idOf(file.writeEnd()), "busy\n", "<4>busy\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.journalStream.empty()) {
            ::unsetenv("JOURNAL_STREAM");
        } else {
            ASSERT_EQ(::setenv("JOURNAL_STREAM", c.journalStream.c_str(), 1), 0);
        }
        EXPECT_TRUE(writeLogLine(journal.writeEnd(), Severity::warning, "busy", LineStamp::localTime));
        EXPECT_TRUE(writeLogLine(file.writeEnd(), Severity::warning, "busy", LineStamp::localTime));
        const std::string toJournal = journal.take();
        const std::string toFile = file.take();
        // The expected text tells which form to look for: a "<" in front means the journal's form,
        // which has no stamp to cut off.
        const bool journalIsJournal = c.toJournal.rfind("<", 0) == 0;
        // The stamp is 20 characters long. The min keeps substr from throwing when less than that
        // arrived, so a short line shows up as a failed comparison.
        EXPECT_EQ(journalIsJournal ? toJournal : toJournal.substr(std::min<std::size_t>(20, toJournal.size())),
                  c.toJournal);
        EXPECT_EQ(c.fileStamped ? toFile.substr(std::min<std::size_t>(20, toFile.size())) : toFile, c.toFile);
        // Shows that what was cut off was exactly one stamp: a stamped "busy\n" has 25 bytes
        // against 5 expected, while "<4>busy\n" has 8 against 8.
        EXPECT_EQ(toFile.size() - c.toFile.size(), c.fileStamped ? 20u : 0u) << toFile;
    }
    if (saved) {
        ::setenv("JOURNAL_STREAM", savedValue.c_str(), 1);
    } else {
        ::unsetenv("JOURNAL_STREAM");
    }
}

}  // namespace
