#include "platform/posix/locale_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

using namespace orbitrant;

namespace {

// Sets an environment variable (or unsets it, with nullptr) for the life of
// the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

// The answers hold whether or not the named locales are installed: where the
// C library knows one it reports its character set, elsewhere the name says.
TEST(LocaleCharset, UsesTheVariableThatDecides) {
    struct Case {
        const char* lcAll;  // nullptr: unset
        const char* lcCtype;
        const char* lang;
        bool utf8;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "C.UTF-8", true},
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "xx_YY.Utf_8", true},
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, "C.UTF-8", "C", true},        // LC_CTYPE before LANG
        {nullptr, "POSIX", "C.UTF-8", false},
        {"C", nullptr, "C.UTF-8", false},       // LC_ALL before all
        {"C", "C.UTF-8", "C.UTF-8", false},
        {"C.UTF-8", "C", "C", true},
        {"", nullptr, "C.UTF-8", true},         // an empty one does not count
        {"", "", "C.UTF-8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "(unset)") + " LC_CTYPE=" +
                     (c.lcCtype ? c.lcCtype : "(unset)") + " LANG=" + (c.lang ? c.lang : "(unset)"));
        ScopedVariable lcAll("LC_ALL", c.lcAll);
        ScopedVariable lcCtype("LC_CTYPE", c.lcCtype);
        ScopedVariable lang("LANG", c.lang);
        EXPECT_EQ(localeUsesUtf8(), c.utf8);
    }
}

TEST(LocaleCharset, LeavesTheProgramsLocaleAsItWas) {
    ScopedVariable lang("LANG", "C.UTF-8");
    ScopedVariable lcAll("LC_ALL", nullptr);
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    localeUsesUtf8();
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
}

}  // namespace
