#include "ops/location_report.h"

#include <fcntl.h>

#include <charconv>
#include <string>
#include <string_view>

#include "console/console_stream.h"
#include "console/input.h"
#include "console/screen_stack.h"
#include "data/file_access.h"
#include "data/planet_store.h"
#include "data/records.h"

namespace {

// The count line on the menu screen and the warning row under it.
constexpr int kCountColumn = 1;
constexpr int kCountRow = 15;
constexpr int kWarningRow = 16;
// A warning never reaches the last column, so writing it never wraps.
constexpr std::size_t kWarningWidth = kScreenColumns - 1;

// The report's box: its text starts in column 17 and must stay left of the
// right frame in column 49.
constexpr int kBoxTextColumn = 17;
constexpr std::size_t kBoxTextWidth = 32;

constexpr std::string_view kReportName = "KESTRUM.RPT";
constexpr std::string_view kRule = "------------------------------------------ ------\r\n";

std::string_view clipped(std::string_view text, std::size_t width) {
    return text.size() > width ? text.substr(0, width) : text;
}

std::int16_t countWanderers(PlanetStore& store) {
    std::int16_t count = 0;
    for (std::int16_t slot = store.findActiveWanderer(CreatorMarker, 1, 1); slot > 0;
         slot = slot < kMaxSlots ? store.findActiveWanderer(CreatorMarker, static_cast<std::int16_t>(slot + 1), 1)
                                 : -1) {
        ++count;
    }
    return count;
}

// One report row: the name filled to 41 columns, three spaces, the sector in
// at least four columns.
void appendRow(std::string& text, const PlanetRecord& record) {
    std::string name = record.name();
    name.resize(kTextCapacity, ' ');
    text += name;
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int>(record.sector)).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits);
    text.append(3 + (length < 4 ? 4 - length : 0), ' ');
    text.append(digits, length);
    text += "\r\n";
}

// KESTRUM.RPT, written from its first byte in pieces as the rows are made.
class ReportFile {
public:
    ReportFile()
        : fd_(fileAccess().open(resolveFileName(kReportName), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        buffer_.reserve(kPiece);
    }
    ~ReportFile() {
        if (fd_ >= 0) fileAccess().close(fd_);
    }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    std::string& buffer() { return buffer_; }
    // Writes the buffer out once it holds a piece.
    void written() {
        if (buffer_.size() >= kPiece) writeOut();
    }
    // Writes the rest and closes the file; true when every byte was written.
    bool finish() {
        writeOut();
        const bool closed = fileAccess().close(fd_) == 0;
        fd_ = -1;
        return intact_ && closed;
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;

    void writeOut() {
        if (intact_ && !buffer_.empty()) {
            intact_ = writeFully(fd_, buffer_.data(), buffer_.size(), offset_);
            offset_ += static_cast<off_t>(buffer_.size());
        }
        buffer_.clear();
    }

    int fd_;
    std::string buffer_;
    off_t offset_ = 0;
    bool intact_ = true;
};

// The whole report: title, heading, rules and one row per existing wanderer.
bool writeReport(PlanetStore& store) {
    ReportFile report;
    if (!report.isOpen()) {
        return false;
    }
    std::string& text = report.buffer();
    text += "\r\nOrbitrant Location Report\r\n\r\n";
    text += "Planet Name                                Sector\r\n";
    text += kRule;
    for (std::int16_t slot = store.findActiveWanderer(CreatorMarker, 1, 1); slot > 0;
         slot = slot < kMaxSlots ? store.findActiveWanderer(CreatorMarker, static_cast<std::int16_t>(slot + 1), 1)
                                 : -1) {
        if (store.readPair(slot, primary) == 1) {
            appendRow(text, store.primaryPlanet);
            report.written();
        }
    }
    text += kRule;
    return report.finish();
}

// A failure in the report's box: the message on row 7, and in the interactive
// form "Press a key..." under it and a key wait.
int reportFailed(std::string_view message, std::int16_t silent) {
    ConsoleStream& out = screen();
    out << foreground(colours::lightRed) << moveTo(kBoxTextColumn, 7) << clipped(message, kBoxTextWidth);
    if (silent == 0) {
        out << foreground(colours::lightGreen) << moveTo(kBoxTextColumn, 8) << "Press a key...";
        waitKey();
    }
    return 0;
}

}  // namespace

std::int16_t showWandererCount() {
    ScreenStack stack;
    ConsoleStream& out = screen();
    stack.push(17, 7, 52, 11);
    out << foreground(colours::white) << background(colours::blue);
    stack.drawBox(17, 7, 35, 5);
    out << foreground(colours::lightGreen) << moveTo(19, 9) << "Scanning planet data...";

    PlanetStore store;
    const std::int16_t count = countWanderers(store);
    stack.pop();

    out << foreground(colours::magenta) << background(colours::black) << moveTo(kCountColumn, kCountRow)
        << "Wanderers on file:";
    out << foreground(colours::yellow) << count << "     ";

    // A warning under the count says why no wanderer could be counted; once
    // the store opens again the row is blanked.
    std::string warning;
    if (store.isOpen() == 0) {
        warning = store.failure() == StoreFailure::planetFileMissing ? "TWPLAN.DAT was not found in this directory."
                                                                      : store.failureMessage();
    }
    std::string row(clipped(warning, kWarningWidth));
    row.resize(kWarningWidth, ' ');
    out << foreground(colours::lightRed) << moveTo(1, kWarningRow) << row;
    out << foreground(colours::yellow);
    return count;
}

int writeLocationReport(std::int16_t silent) {
    ScreenStack stack;
    ConsoleStream& out = screen();
    stack.push(15, 5, 50, 9);
    out << foreground(colours::white) << background(colours::blue);
    stack.drawBox(15, 5, 35, 5);
    out << foreground(colours::lightGreen) << moveTo(kBoxTextColumn, 6) << "Creating file: KESTRUM.RPT";

    PlanetStore store;
    if (store.isOpen() == 0) {
        return reportFailed(store.failureMessage(), silent);
    }
    if (!writeReport(store)) {
        return reportFailed("Cannot write KESTRUM.RPT.", silent);
    }
    out << moveTo(kBoxTextColumn, 8) << "Done.";
    if (silent == 0) {
        out << moveTo(24, 8) << "Press a key...";
        waitKey();
    }
    return 1;
}
