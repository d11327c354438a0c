#include "rules/report_file.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/file_access.h"
#include "rules/status_texts.h"
#include "store/file_replace.h"
#include "store/new_file.h"
#include "store/records.h"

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
    // A failure before the temporary file is said as the report's, under
    // the name it has here.
    const auto failed = [&](const FileFailure& failure) { return texts::reportNotWritten(failure.namedAs(shownName)); };
    const FileResult<std::string> resolved = files.followLinks(target);
    if (!resolved) return failed(resolved.failure());  // links that cannot be followed
    target = *resolved;
    if (const FileResult<FileStatus> existing = files.statusOf(target)) {
        if (!existing->isRegular()) {
            return failed(FileFailure::of(
                existing->kind == FileKind::directory ? FailureKind::isDirectory : FailureKind::notRegular, target));
        }
    } else if (!existing.failure().is(FailureKind::notFound)) {
        return failed(existing.failure());
    }
    const std::size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Two runs may write a report at the same time (each under a shared
    // lock): each writes a temporary file of its own, under a name that no
    // other program can foresee.
    const std::string text = reportText(rows);
    const FileResult<> replaced = replaceFile(
        files, TemporaryName{directory, kTemporaryPrefix, kTemporarySuffix}, target,
        [&](FileHandle fd) { return writeFully(files, fd, text.data(), text.size(), 0); }, planetFile);
    if (!replaced) {
        // The file that failed: the temporary one under its own name, the
        // report under the name it was found by.
        const FileFailure& failure = replaced.failure();
        return texts::reportNotWritten(failure.file == target ? failure.namedAs(shownName) : failure);
    }
    return Result::ok();
}

void removeLeftReportFiles(FileAccess& files, const std::vector<std::string>& names) {
    removeLeftNewFiles(files, names, kTemporaryPrefix, kTemporarySuffix);
}

}  // namespace orbitrant
