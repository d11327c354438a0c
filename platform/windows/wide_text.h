#pragma once
// Text at the Win32 calls: the program's names are UTF-8, the W functions
// take UTF-16.

#include <optional>
#include <string>
#include <string_view>

namespace orbitrant {

// `text` as UTF-16; nothing when it is not valid UTF-8.
std::optional<std::wstring> wideFromUtf8(std::string_view text);
// `text` as UTF-16, bytes that are not UTF-8 becoming U+FFFD (for text that
// is shown, not for names).
std::wstring wideFromUtf8Replacing(std::string_view text);
// `text` as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string utf8FromWide(std::wstring_view text);

}  // namespace orbitrant
