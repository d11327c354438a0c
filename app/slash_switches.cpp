#include "app/slash_switches.h"

namespace orbitrant {

std::vector<std::string> dashSwitches(std::vector<std::string> arguments) {
    bool directoryNext = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        if (directoryNext) {
            directoryNext = false;
            continue;
        }
        if (argument == "--") break;
        if (argument.size() == 2 && argument[0] == '/') {
            switch (argument[1]) {
                case 'C':
                case 'c':
                    argument = "-C";
                    break;
                case 'H':
                case 'h':
                    argument = "-h";
                    break;
                case 'V':
                case 'v':
                    argument = "-V";
                    break;
                case '?':
                    argument = "--help";
                    break;
                default:
                    break;
            }
        }
        directoryNext = argument == "-C" || argument == "--directory";
    }
    return arguments;
}

}  // namespace orbitrant
