// The floor of the move's way of writing records (bench/record_floor.h), as
// a program of its own: move_bench starts it as it starts the move.
//
//   record_floor DIRECTORY

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/record_floor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_floor DIRECTORY\n");
        return 2;
    }
    const std::string failed = record_floor::writeMovedBytes(argv[1]);
    if (failed.empty()) return 0;
    std::fprintf(stderr, "record_floor: %s: %s\n", failed.c_str(), std::strerror(errno));
    return 1;
}
