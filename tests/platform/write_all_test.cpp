/*
 * Checks that writeAll delivers every byte once and in order through a pipe that fills up or a
 * write that signals interrupt, and that it reports a failure through its result and errno. In
 * both pipe tests a second thread drains the pipe slowly while the test's thread writes, since the
 * text is larger than the pipe holds. The received text belongs to the reader until it is joined,
 * and is compared only then.
 */
#include "platform/posix/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/posix_test_support.h"

using namespace orbitrant;

namespace {

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // With i * 7 alone the text would repeat every 26 bytes and could hide a lost or repeated
        // piece. The second term shifts it by one letter more every 251 bytes: byte 251 is 'q',
        // where it would have been 'p'.
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    }
    return bytes;
}

// Reads the pipe slowly, in small pieces, until `expected` bytes came or the
// write end is closed.
std::string readSlowly(int fd, std::size_t expected) {
    std::string got;
    while (got.size() < expected) {
        pollfd in{fd, POLLIN, 0};
        // Two seconds without data end the reading, so a writer that stalls gives a short text and
        // not an endless loop.
        if (::poll(&in, 1, 2000) <= 0) {
            break;
        }
        char buffer[1000];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EAGAIN) {
            // End of file or a real error; after EAGAIN the loop goes back to poll.
            break;
        }
        // A pause after at most 1000 bytes keeps the reader behind the writer, so the pipe does
        // fill.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return got;
}

// A full non-blocking descriptor is waited for, not given up on.
TEST(WriteAll, NonBlockingDescriptorGetsEveryByte) {
    Pipe pipe;
    ::fcntl(pipe.writeEnd(), F_SETFL, ::fcntl(pipe.writeEnd(), F_GETFL) | O_NONBLOCK);
    const std::string bytes = pattern(300000);  // several pipe buffers
    std::string got;
    std::thread reader([&] { got = readSlowly(pipe.readEnd(), bytes.size()); });
    EXPECT_TRUE(writeAll(pipe.writeEnd(), bytes));
    reader.join();
    EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes, or out of order";
}

// Does nothing, but has to be installed: by default SIGUSR1 ends the process, and an ignored
// signal would not interrupt a write.
void onInterrupt(int) {}

// Signals that interrupt the writes (no SA_RESTART) neither lose nor repeat
// a byte.
TEST(WriteAll, InterruptedWritesCarryOn) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    Pipe pipe;  // blocking write end
    const std::string bytes = pattern(300000);
    std::string got;
    std::thread reader([&] { got = readSlowly(pipe.readEnd(), bytes.size()); });
    std::atomic<bool> writing{true};
    // Taken here, on the thread that calls writeAll, so that the signals reach that thread and not
    // the reader.
    const pthread_t writer = ::pthread_self();
    std::thread interrupter([&] {
        while (writing) {
            ::pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const bool written = writeAll(pipe.writeEnd(), bytes);
    // The interrupter must be stopped and joined before the earlier action is restored, or a late
    // signal could end the process.
    writing = false;
    interrupter.join();
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes, or out of order";
}

TEST(WriteAll, FailureIsReportedWithItsCause) {
    // Cleared first, so that EBADF can only come from this call.
    errno = 0;
    EXPECT_FALSE(writeAll(-1, "x"));
    EXPECT_EQ(errno, EBADF);
}

TEST(WriteAll, NothingToWriteIsDone) {
    // The same bad descriptor as above, so success shows that an empty text makes no write that
    // could fail.
    EXPECT_TRUE(writeAll(-1, ""));
}

}  // namespace
