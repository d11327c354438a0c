#pragma once
// Helpers shared by the console tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.h"

// Fills every screen row with its own letter: row 1 'a', row 2 'b', ...
inline void letterScreen(Console& con) {
    for (int row = 1; row <= kScreenRows; ++row) {
        std::uint8_t bytes[kScreenColumns * 2];
        for (int i = 0; i < kScreenColumns; ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>('a' + row - 1);
            bytes[2 * i + 1] = 0x07;
        }
        con.copyIn(1, row, kScreenColumns, row, bytes);
    }
}

inline char letterOf(int row) { return static_cast<char>('a' + row - 1); }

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
