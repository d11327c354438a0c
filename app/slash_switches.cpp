#include "app/slash_switches.h"

#include "app/command_line.h"

namespace orbitrant {

namespace {

// The option that a slashed switch stands for; empty for none.
std::string optionOf(const std::string& argument) {
    if (argument.size() != 2 || argument[0] != '/') return {};
    switch (argument[1]) {
        case 'C':
        case 'c':
            return "-C";
        case 'H':
        case 'h':
            return "-h";
        case 'V':
        case 'v':
            return "-V";
        case '?':
            return "--help";
        default:
            return {};
    }
}

// Whether the argument after `option` is its directory: after -C (or a
// cluster of short options that ends in it, such as -hC) and --directory.
bool takesDirectory(const std::string& option) {
    if (option == "--directory") return true;
    if (option.size() < 2 || option[0] != '-' || option[1] == '-') return false;
    const std::size_t c = option.find('C', 1);
    return c == option.size() - 1;
}

}  // namespace

std::vector<std::string> dashSwitches(std::vector<std::string> arguments) {
    bool directoryNext = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string& argument = arguments[i];
        if (directoryNext) {
            directoryNext = false;
            continue;
        }
        if (argument == "--") break;
        if (const std::string option = optionOf(argument); !option.empty()) argument = option;
        directoryNext = takesDirectory(argument);
    }
    return arguments;
}

std::optional<std::string> slashSwitchProblem(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") break;
        if (argument.empty() || argument[0] != '/') {
            if (takesDirectory(argument)) ++i;  // its directory
            continue;
        }
        const std::string option = optionOf(argument);
        if (option.empty()) return usageProblem("unknown option", argument);
        if (takesDirectory(option)) {
            if (i + 1 >= arguments.size()) return usageProblem("option", argument, " needs an argument");
            ++i;
        }
    }
    return std::nullopt;
}

}  // namespace orbitrant
