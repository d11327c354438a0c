#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Tests run from a systemd unit would otherwise see their log lines
    // written in the journal's form; each test that wants that form names
    // the stream itself.
#ifndef _WIN32
    ::unsetenv("JOURNAL_STREAM");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
