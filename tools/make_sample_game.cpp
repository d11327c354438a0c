// make-sample-game [DIRECTORY] [--records N] [--sectors N] [--game-planets N] [--wanderers N]
//
// Makes a game directory to try the program in: TWPLAN.DAT and TWCFIG.DAT.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>

#include "tools/sample_game.h"

using namespace orbitrant;

namespace {

constexpr const char* kUsage =
    "usage: make-sample-game [DIRECTORY] [--records N] [--sectors N] [--game-planets N] [--wanderers N]\n";

// A usage error: the usage on the error output, status 2.
int usage() {
    std::cerr << kUsage;
    return 2;
}

// Asked for: the usage and what the options mean on the standard output,
// status 0 (1 when it could not be written).
int help() {
    const SampleGameOptions defaults;
    std::cout << kUsage << "\n"
              << "Makes TWPLAN.DAT and TWCFIG.DAT in DIRECTORY (the current directory when none\n"
                 "is given; made when it is not there), replacing them, to try Orbitrant in.\n\n"
              << "  --records N       planet slots, slot 0 included (1 to 32767; " << defaults.records << ")\n"
              << "  --sectors N       the game's sector count in TWCFIG.DAT (" << defaults.sectors << ")\n"
              << "  --game-planets N  planets of the game's own, from slot 1 (" << defaults.gamePlanets << ")\n"
              << "  --wanderers N     wanderers after them (" << defaults.wanderers << ")\n"
              << "  -h, --help        show this text and end\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// Accepts a whole decimal number and leaves `value` untouched on failure.
bool parseNumber(const char* text, int& value) {
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // Each test catches another case: errno a number too large for long, end == text no digits at
    // all, *end leftovers as in "12x", and the limits a long that does not fit an int.
    if (errno != 0 || end == text || *end != '\0' || number < INT_MIN || number > INT_MAX) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SampleGameOptions options;
    std::string directory;
    bool directoryGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        int* target = nullptr;
        if (argument == "--records") {
            target = &options.records;
        } else if (argument == "--sectors") {
            target = &options.sectors;
        } else if (argument == "--game-planets") {
            target = &options.gamePlanets;
        } else if (argument == "--wanderers") {
            target = &options.wanderers;
        } else if (argument == "-h" || argument == "--help") {
            return help();
        } else if (argument.rfind("--", 0) == 0 || directoryGiven) {
            std::cerr << "make-sample-game: unexpected argument '" << argument << "'\n";
            return usage();
        } else {
            directory = argument;
            directoryGiven = true;
            continue;
        }
        if (i + 1 >= argc || !parseNumber(argv[i + 1], *target)) {
            std::cerr << "make-sample-game: " << argument << " needs a number\n";
            return usage();
        }
        ++i;
    }
    if (!directoryGiven) {
        directory.push_back('.');
    }
    if (const std::string wrong = checkSampleGameOptions(options); !wrong.empty()) {
        std::cerr << "make-sample-game: " << wrong << "\n";
        return usage();
    }

    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        if (::mkdir(directory.c_str(), 0755) != 0) {
            std::cerr << "make-sample-game: cannot create " << directory << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    } else if (!S_ISDIR(status.st_mode)) {
        std::cerr << "make-sample-game: " << directory << " is not a directory\n";
        return 1;
    }

    const std::string failure = makeSampleGame(directory, options);
    if (!failure.empty()) {
        std::cerr << "make-sample-game: " << failure << "\n";
        return 1;
    }
    std::cout << "Made " << directory << "/TWPLAN.DAT (" << options.records << " records: "
              << options.gamePlanets << " game planets, " << options.wanderers << " wanderers) and "
              << directory << "/TWCFIG.DAT (" << options.sectors << " sectors)\n";
    return 0;
}
