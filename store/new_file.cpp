#include "store/new_file.h"

#include <chrono>
#include <optional>

#include "platform/system.h"

namespace orbitrant {

namespace {

constexpr std::size_t kRandomDigits = 16;
// Names taken already, one after the other, mean that something is wrong
// beyond chance (a directory that answers every name with "exists").
constexpr int kAttempts = 16;

// The random part: the system's randomness, or where it has none, the time,
// the process and the attempt, mixed (splitmix64), which are new on every
// call if not secret.
std::uint64_t randomPart(int attempt) {
    if (const std::optional<std::uint64_t> bits = randomBits()) return *bits;
    std::uint64_t mixed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(processId()) << 32) ^ (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ull);
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
    return mixed ^ (mixed >> 31);
}

std::string hexDigits(std::uint64_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits(kRandomDigits, '0');
    for (std::size_t i = kRandomDigits; i-- > 0; value >>= 4) digits[i] = kDigits[value & 0xF];
    return digits;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

FileResult<NewFile> createNewFile(FileAccess& files, const std::string& folder, std::string_view prefix,
                                  std::string_view suffix) {
    std::optional<FileFailure> taken;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        NewFile created;
        created.name = folder;
        created.name.append(prefix).append(hexDigits(randomPart(attempt))).append(suffix);
        const FileResult<FileHandle> opened = files.open(created.name, OpenMode::createNew);
        if (opened) {
            created.handle = *opened;
            return created;
        }
        if (!opened.failure().is(FailureKind::exists)) return opened.failure();
        taken = opened.failure();
    }
    return *taken;  // the last name taken
}

FileResult<std::string> linkUnderNewName(FileAccess& files, FileHandle file, const std::string& folder,
                                         std::string_view prefix, std::string_view suffix) {
    std::optional<FileFailure> taken;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = folder;
        name.append(prefix).append(hexDigits(randomPart(attempt))).append(suffix);
        const FileResult<> linked = files.link(file, name);
        if (linked) return name;
        if (!linked.failure().is(FailureKind::exists)) return linked.failure();
        taken = linked.failure();
    }
    return *taken;  // the last name taken
}

std::string newFileForm(const std::string& folder, std::string_view prefix, std::string_view suffix) {
    std::string form = folder;
    form.append(prefix).append("*").append(suffix);
    return form;
}

void removeLeftNewFiles(FileAccess& files, const std::vector<std::string>& names, std::string_view prefix,
                        std::string_view suffix) {
    for (const std::string& name : names) {
        if (!isNewFileName(name, prefix, suffix)) continue;
        // The entry itself: a link is told as one, never followed.
        const FileResult<FileStatus> entry = files.statusOfEntry(name);
        if (!entry || !entry->isRegular() || files.trustOf(*entry) == FileTrust::otherOwner) continue;
        // A name is removed, never a file through it: what the account put
        // under the name meanwhile is its own.
        (void)files.remove(name);
    }
}

bool isNewFileName(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() != prefix.size() + kRandomDigits + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    for (char c : name.substr(prefix.size(), kRandomDigits)) {
        if (!isHexDigit(c)) return false;
    }
    return true;
}

}  // namespace orbitrant
