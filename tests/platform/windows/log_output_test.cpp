/*
 * Checks how log text reaches the standard streams: line ends become CR LF, a line can carry a
 * time stamp, control bytes are replaced, and a write that cannot be made is reported. The first
 * test calls the conversion alone; the others point a standard handle at a temporary file, NUL or
 * nothing, write, and look at the bytes or the result. That handle is shared by the whole process,
 * so the saved one is put back before the test ends.
 */
#include "platform/windows/log_output.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <string>

#include "platform/windows/standard_handle.h"

using namespace orbitrant;

namespace {

TEST(WindowsLogOutput, LineFeedsBecomeCrLf) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    // Only a line feed with no CR right before it gains one, so "\r\r\n" comes out unchanged and a
    // lone CR stays alone.
    const Case cases[] = {
        {"", ""},
        {"no line end", "no line end"},
        {"one\n", "one\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"already\r\nthere\n", "already\r\nthere\r\n"},
        {"lone\rcarriage return", "lone\rcarriage return"},
        {"\r\r\n", "\r\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(windowsLineEndings(c.text), c.bytes) << c.text;
}

// A pipe or a file (here a file) gets the bytes as they are, UTF-8 and all,
// with CR LF: no console code page comes between.
TEST(WindowsLogOutput, AFileGetsTheBytesWithCrLf) {
    const RedirectedStandardHandle out(STD_OUTPUT_HANDLE);
    ASSERT_TRUE(out.valid());
    EXPECT_TRUE(writeStandard(StandardStream::output, "help \xE2\x95\x94 text\nsecond\n"));
    EXPECT_EQ(out.written(), "help \xE2\x95\x94 text\r\nsecond\r\n");
}

TEST(WindowsLogOutput, LinesGoToTheirStreamStampedAsAsked) {
    const RedirectedStandardHandle out(STD_OUTPUT_HANDLE);
    const RedirectedStandardHandle err(STD_ERROR_HANDLE);
    ASSERT_TRUE(out.valid() && err.valid());
    StandardLineOutput stamped(StandardStream::output, LineStamp::localTime);
    StandardLineOutput plain(StandardStream::error, LineStamp::none);
    EXPECT_TRUE(stamped.writeLine(Severity::info, "Moved 2 wanderers, 0 of them recreated; KESTRUM.RPT written."));
    // The escape byte and the line feed in the text each come out as '?', so one call gives one
    // line; writeLine adds the CR LF itself.
    EXPECT_TRUE(plain.writeLine(Severity::error, "bad \x1b[31m byte\n"));
    EXPECT_TRUE(std::regex_match(
        out.written(),
        std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Moved 2 wanderers, 0 of them recreated; KESTRUM\.RPT written\.\r\n)")))
        << out.written();
    EXPECT_EQ(err.written(), "bad ?[31m byte?\r\n");
}

// NUL is a character device, as a console is, but takes bytes.
TEST(WindowsLogOutput, NulTakesTheLines) {
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, nul);
    // Kept in a variable so that the handle is restored before the EXPECT, whose failure message
    // gtest prints on standard output.
    const bool written = writeStandard(StandardStream::output, "line\n").ok();
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    ::CloseHandle(nul);
    EXPECT_TRUE(written);
}

TEST(WindowsLogOutput, AMissingStreamIsAFailedWrite) {
    HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
    const bool written = writeStandard(StandardStream::error, "line\n").ok();
    ::SetStdHandle(STD_ERROR_HANDLE, saved);
    EXPECT_FALSE(written);
}

}  // namespace
