#include "store/regen_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/file_access.h"
#include "platform/signal_hold.h"
#include "store/file_replace.h"
#include "store/records.h"

namespace orbitrant {

namespace {

constexpr const char* kRegenFileName = "ZORVELIX.DAT";
constexpr const char* kRegenTempName = "ZORVELIX.TMP";
constexpr const char* kBackupFileName = "ZORVELIX.BAK";
constexpr const char* kBackupTempName = "ZORVELIX.BTM";

// A rebuilt file never holds more records than a planet file has slots.
constexpr std::int64_t kMostRebuiltRecords = kMaxSlots;

std::int64_t recordsIn(std::int64_t length) { return length / static_cast<std::int64_t>(kRegenRecordSize); }

// Where the file of `name` is replaced: the file a symbolic link leads to
// (the operator may keep the settings elsewhere), else the name itself.
std::string replacedPath(FileAccess& files, const std::string& name) {
    // A link that leads nowhere is replaced.
    return files.followLinks(name).value_or(name);
}

// The folder part of a path, with its slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

RegenFile::~RegenFile() { close(); }

void RegenFile::close() {
    if (fd_ != kNoFile) {
        files_.close(fd_);
        fd_ = kNoFile;
    }
}

RegenFile::State RegenFile::check(std::int32_t planetSlots) {
    FileAccess& files = files_;
    if (name_.empty()) name_ = resolveFileName(files, kRegenFileName);
    std::optional<FileStatus> named = files.statusOf(name_);
    if (!named && errno == ENOENT) {
        // Gone, or there under another letter case now.
        name_ = resolveFileName(files, kRegenFileName);
        named = files.statusOf(name_);
    }
    if (!named) {
        const int error = errno;
        close();
        errno = error;  // the reason stays for the caller
        return error == ENOENT ? State::needsRebuild : State::unusable;
    }
    if (!named->isRegular()) {
        close();
        errno = named->kind == FileKind::directory ? EISDIR : EINVAL;
        return State::unusable;
    }
    if (fd_ != kNoFile) {
        const std::optional<FileStatus> opened = files.status(fd_);
        if (!opened || !opened->sameFileAs(*named)) close();
    }
    if (fd_ == kNoFile) {
        fd_ = openRegularFile(files, name_, OpenMode::readWrite);
        if (fd_ == kNoFile) return State::unusable;
    }
    const std::optional<FileStatus> opened = files.status(fd_);
    if (!opened) return State::unusable;
    if (planetSlots == 0 || recordsIn(opened->size) == planetSlots) return State::inLine;
    return State::needsRebuild;
}

bool RegenFile::rebuild(std::int32_t planetSlots, const FileStatus& planetFile) {
    FileAccess& files = files_;
    // Every slot gets the old record 0, or the built-in defaults when the
    // old file has none (or there is no old file).
    RegenRecord defaults = RegenRecord::builtInDefaults();
    const bool exists = fd_ != kNoFile;
    std::int64_t oldRecords = 0;
    if (exists) {
        const std::optional<FileStatus> opened = files.status(fd_);
        if (!opened) return false;
        oldRecords = recordsIn(opened->size);
        if (oldRecords > 0) {
            std::array<std::uint8_t, kRegenRecordSize> bytes{};
            if (!readFully(files, fd_, bytes.data(), bytes.size(), 0)) return false;
            defaults = RegenRecord::decode(bytes.data());
        }
    }
    std::vector<std::uint8_t> image(static_cast<std::size_t>(planetSlots) * kRegenRecordSize);
    for (std::int32_t slot = 0; slot < planetSlots; ++slot) {
        defaults.encode(image.data() + static_cast<std::size_t>(slot) * kRegenRecordSize);
    }

    // The new file, the backup and the temporary files lie where the file
    // does, which a symbolic link may put elsewhere.
    const std::string path = replacedPath(files, name_);
    const std::string folder = folderOf(path);
    const SignalHold hold;
    if (exists && !setAsideAsBackup(path, folder)) return false;
    // Some systems replace no file that a handle keeps open, this
    // program's own included: the old file is closed first (check() opens
    // whatever stands under the name afterwards, the old file when the
    // replacement failed).
    close();
    const bool written = replaceFile(
        files, folder + kRegenTempName, path,
        [&](FileHandle fd) { return image.empty() || writeFully(files, fd, image.data(), image.size(), 0); },
        planetFile);
    if (!written) return false;
    if (oldRecords > 0) replacedRecords_ = oldRecords;
    return check(planetSlots) == State::inLine;
}

std::optional<std::int64_t> RegenFile::takeReplacedRecords() {
    std::optional<std::int64_t> taken = replacedRecords_;
    replacedRecords_.reset();
    return taken;
}

// The file about to be replaced becomes ZORVELIX.BAK, without a copy: a second
// name for the same file, put in place by a rename. Where the file system
// gives no second names (FAT, exFAT, some network shares), ZORVELIX.BAK is a
// copy, replaced whole in the same way. A file that holds nothing but copies
// of its record 0 (as a rebuild leaves it) carries no setting that the new
// file lacks, so the backup it would replace is kept.
bool RegenFile::setAsideAsBackup(const std::string& path, const std::string& folder) {
    FileAccess& files = files_;
    const std::string backupName = folder.empty() ? resolveFileName(files, kBackupFileName) : folder + kBackupFileName;
    const std::string backupTemp = folder + kBackupTempName;
    if (const std::optional<FileStatus> backup = files.statusOf(backupName)) {
        const std::optional<FileStatus> current = files.status(fd_);
        // Set aside already, by a rebuild that did not get further.
        if (current && backup->sameFileAs(*current)) return true;
        if (holdsOnlyItsDefaults()) return true;
    }
    files.remove(backupTemp);
    if (files.link(path, backupTemp) != 0) {
        if (errno != ENOTSUP && errno != EPERM) return false;
        return copyAsBackup(backupTemp, backupName);
    }
    if (files.rename(backupTemp, backupName) != 0) {
        files.remove(backupTemp);
        return false;
    }
    files.syncDirectory();
    return true;
}

bool RegenFile::copyAsBackup(const std::string& tempName, const std::string& backupName) {
    const std::optional<FileStatus> opened = files_.status(fd_);
    if (!opened) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size));
    if (!readFully(files_, fd_, bytes.data(), bytes.size(), 0)) return false;
    return replaceFile(
        files_, tempName, backupName,
        [&](FileHandle fd) { return bytes.empty() || writeFully(files_, fd, bytes.data(), bytes.size(), 0); },
        *opened);
}

bool RegenFile::holdsOnlyItsDefaults() {
    const std::optional<FileStatus> opened = files_.status(fd_);
    if (!opened) return false;
    // A file without a whole record holds no setting either.
    const std::int64_t records = recordsIn(opened->size);
    if (records == 0) return true;
    if (records > kMostRebuiltRecords) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(records) * kRegenRecordSize);
    if (!readFully(files_, fd_, bytes.data(), bytes.size(), 0)) return false;
    for (std::int64_t record = 1; record < records; ++record) {
        const auto at = bytes.begin() + record * static_cast<std::int64_t>(kRegenRecordSize);
        if (!std::equal(bytes.begin(), bytes.begin() + kRegenRecordSize, at)) return false;
    }
    return true;
}

}  // namespace orbitrant
