#include "rules/report_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string_view>

#include "platform/file_access.h"
#include "rules/status_texts.h"
#include "store/file_replace.h"
#include "store/records.h"
#include "store/system_reason.h"

namespace orbitrant {

namespace {

constexpr std::string_view kReportName = "KESTRUM.RPT";
constexpr std::string_view kRule = "------------------------------------------ ------\r\n";

void appendRow(std::string& text, const ReportRow& row) {
    const std::size_t nameStart = text.size();
    text += row.name.substr(0, kTextCapacity);
    text.append(kTextCapacity - (text.size() - nameStart), ' ');
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int>(row.sector)).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits);
    text.append(3 + (length < 4 ? 4 - length : 0), ' ');
    text.append(digits, length);
    text += "\r\n";
}

std::string temporaryName(pid_t pid) { return "KESTRUM." + std::to_string(pid) + ".TMP"; }

// Removes the temporary reports of runs that are gone (a process that no
// longer exists); a run that still works keeps its own.
void removeLeftTemporaryFiles(const std::string& directory) {
    DIR* entries = ::opendir(directory.empty() ? "." : directory.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        constexpr std::string_view kPrefix = "KESTRUM.";
        constexpr std::string_view kSuffix = ".TMP";
        if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
            continue;
        }
        const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        pid_t pid = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) != 0 && errno == ESRCH) fileAccess().remove(directory + std::string(name));
    }
    ::closedir(entries);
}

}  // namespace

std::string reportText(const std::vector<ReportRow>& rows) {
    std::string text;
    text.reserve(200 + rows.size() * 56);  // rows of up to 56 bytes (a six-digit sector)
    text += "\r\nOrbitrant Location Report\r\n\r\n";
    text += "Planet Name                                Sector\r\n";
    text += kRule;
    for (const ReportRow& row : rows) appendRow(text, row);
    text += kRule;
    return text;
}

Result writeReportFile(const std::vector<ReportRow>& rows, const FileStatus& planetFile) {
    // A report that is a link (published elsewhere, say) is replaced where
    // the link leads; anything but a regular file is left alone.
    std::string target = resolveFileName(kReportName);
    const std::string shownName = target;
    const auto failed = [&](int error) { return texts::reportNotWritten(shownName + ": " + systemReason(error)); };
    struct stat entry {};
    if (::lstat(target.c_str(), &entry) == 0) {
        char* resolved = ::realpath(target.c_str(), nullptr);
        if (resolved == nullptr) return failed(errno);  // a link that leads nowhere
        target = resolved;
        std::free(resolved);
        const std::optional<FileStatus> existing = fileAccess().statusOf(target);
        if (!existing) return failed(errno);
        if (!existing->isRegular()) return failed(S_ISDIR(existing->mode) ? EISDIR : EINVAL);
    }
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Two runs may write a report at the same time (each under a shared
    // lock): each writes a temporary file of its own, named after its
    // process. What a killed run left is removed.
    removeLeftTemporaryFiles(directory);
    const std::string tempName = directory + temporaryName(::getpid());
    const std::string text = reportText(rows);
    errno = 0;
    if (replaceFile(
            tempName, target, [&](int fd) { return writeFully(fd, text.data(), text.size(), 0); }, planetFile, true)) {
        return Result::ok();
    }
    return failed(errno != 0 ? errno : EIO);
}

}  // namespace orbitrant
