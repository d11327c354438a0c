#pragma once
// Letter case as the program folds it: in ASCII alone, a-z and A-Z, whatever
// the locale or the code page says of other letters. The game's file names
// are matched so (TWPLAN.DAT as twplan.dat), and so are the keys typed at
// the menus and the commands on the command line.

#include <cstddef>
#include <string_view>

namespace orbitrant {

// `code` with a-z made A-Z; every other code as it is.
constexpr int asciiUpper(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }

// Whether `a` and `b` are the same text but for the case of their letters
// a-z.
constexpr bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(static_cast<unsigned char>(a[i])) != asciiUpper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace orbitrant
