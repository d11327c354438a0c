/*
 * Converts between UTF-8 and UTF-16 with two Win32 calls each way, one to measure and one to fill
 * a string of that size. Both conversions from UTF-8 share `converted` and differ in its flags and
 * in what they make of a failure.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <climits>

namespace orbitrant {

namespace {

// UTF-16 of `text` with MultiByteToWideChar's `flags`; nothing when it fails.
std::optional<std::wstring> converted(std::string_view text, DWORD flags) {
    // MultiByteToWideChar fails on length 0, so an empty text is answered here; otherwise it would
    // count as invalid UTF-8.
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX) return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int size = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, wide.data(), size);
    return wide;
}

}  // namespace

std::optional<std::wstring> wideFromUtf8(std::string_view text) { return converted(text, MB_ERR_INVALID_CHARS); }

std::wstring wideFromUtf8Replacing(std::string_view text) { return converted(text, 0).value_or(std::wstring()); }

std::string utf8FromWide(std::wstring_view text) {
    // One UTF-16 unit takes at most three UTF-8 bytes, so the limit of INT_MAX / 4 units keeps the
    // measured size within an int.
    if (text.empty() || text.size() > INT_MAX / 4) return std::string();
    const int length = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

}  // namespace orbitrant
