#include "rules/report_file.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/file_access.h"
#include "rules/status_texts.h"
#include "store/file_replace.h"
#include "store/new_file.h"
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

// The report's temporary file: KESTRUM.<random>.TMP beside the report.
constexpr std::string_view kTemporaryPrefix = "KESTRUM.";
constexpr std::string_view kTemporarySuffix = ".TMP";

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

Result writeReportFile(FileAccess& files, const std::vector<ReportRow>& rows, const FileStatus& planetFile) {
    // A report that is a link (published elsewhere, say) is replaced where
    // the link leads; anything but a regular file is left alone.
    std::string target = resolveFileName(files, kReportName);
    const std::string shownName = target;
    const auto failed = [&](const std::string& file, int error) {
        return texts::reportNotWritten(file + ": " + systemReason(error));
    };
    const std::optional<std::string> resolved = files.followLinks(target);
    if (!resolved) return failed(shownName, errno);  // a link that leads nowhere
    target = *resolved;
    if (const std::optional<FileStatus> existing = files.statusOf(target)) {
        if (!existing->isRegular()) return failed(shownName, existing->kind == FileKind::directory ? EISDIR : EINVAL);
    } else if (errno != ENOENT) {
        return failed(shownName, errno);
    }
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Two runs may write a report at the same time (each under a shared
    // lock): each writes a temporary file of its own, under a name that no
    // other program can foresee.
    const std::string text = reportText(rows);
    if (const std::optional<FileFailure> failure = replaceFile(
            files, TemporaryName{directory, kTemporaryPrefix, kTemporarySuffix}, target,
            [&](FileHandle fd) { return writeFully(files, fd, text.data(), text.size(), 0); }, planetFile)) {
        // The file that failed: the temporary one under its own name, the
        // report under the name it was found by.
        return failed(failure->file == target ? shownName : failure->file, failure->code);
    }
    return Result::ok();
}

void removeLeftReportFiles(FileAccess& files) { removeLeftNewFiles(files, kTemporaryPrefix, kTemporarySuffix); }

}  // namespace orbitrant
