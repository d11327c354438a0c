#include "platform/posix/locale_charset.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <string>

namespace orbitrant {

namespace {

// "UTF-8", "utf8", "Utf_8" and the like, also inside a locale name.
bool namesUtf8(const char* text) {
    if (text == nullptr) {
        return false;
    }
    std::string lower;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '-' && *p != '_') {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    return lower.find("utf8") != std::string::npos;
}

}  // namespace

bool localeUsesUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = namesUtf8(nl_langinfo(CODESET));
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    if (utf8) {
        return true;
    }
    // No UTF-8 by the C library (the locale may not be installed here): the
    // name may still say.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return namesUtf8(value);
        }
    }
    return false;
}

}  // namespace orbitrant
