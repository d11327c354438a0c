#pragma once
// Names for the cases of a parameterised test, made from the text that
// describes each case: GoogleTest takes letters, digits and '_' alone.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace orbitrant {

// `description` with each character other than a letter or a digit made
// '_': "length byte 0" is "length_byte_0".
inline std::string testNameOf(std::string_view description) {
    std::string name(description);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P that names each case by its
// member `Description`, a text, as testNameOf makes it:
//   INSTANTIATE_TEST_SUITE_P(Rules, MoveRuleTest, ::testing::ValuesIn(cases), NamedBy<&MoveCase::label>());
template <auto Description>
struct NamedBy {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return testNameOf(info.param.*Description);
    }
};

}  // namespace orbitrant
