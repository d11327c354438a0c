#pragma once
// Descriptors for the tests of the POSIX platform: a pipe, a pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace orbitrant {

// A pipe whose read end is drained without blocking.
class Pipe {
public:
    Pipe() {
        EXPECT_EQ(::pipe(fds_), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return fds_[0]; }
    int writeEnd() const { return fds_[1]; }
    std::string take() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int fds_[2] = {-1, -1};
};

// A pseudo-terminal pair: the program under test works on the slave side,
// which is a terminal to it; what it writes waits at the master, a few
// kilobytes at the most unless something reads it.
class PtyPair {
public:
    PtyPair() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(::grantpt(master_), 0);
        EXPECT_EQ(::unlockpt(master_), 0);
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave_, 0);
    }
    ~PtyPair() {
        ::close(slave_);
        closeMaster();
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    // The terminal's modes as the slave side has them now.
    termios slaveModes() const {
        termios modes{};
        EXPECT_EQ(::tcgetattr(slave_, &modes), 0);
        return modes;
    }
    // The terminal goes away for the slave side.
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
        }
        master_ = -1;
    }
    // What reached the master, once nothing more came for 50 ms.
    std::string take() {
        std::string out;
        pollfd in{master_, POLLIN, 0};
        while (::poll(&in, 1, 50) > 0 && (in.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

}  // namespace orbitrant
