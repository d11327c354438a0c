/*
 * Reads one 16-bit number from a fixed place in the configuration file, which is opened and closed
 * within the call.
 */
#include "store/game_config.h"

#include <cerrno>

#include "store/system_reason.h"

namespace orbitrant {

namespace {

constexpr std::int64_t kSectorCountOffset = 124;

}  // namespace

std::optional<std::int16_t> readSectorCount(const GameFiles& game, std::string* problem) {
    FileAccess& files = game.access();
    const std::string name = resolveFileName(files, "TWCFIG.DAT");
    const FileHandle fd = openRegularFile(files, name, OpenMode::read);
    if (fd == kNoFile) {
        if (problem != nullptr) *problem = name + ": " + systemReason(errno);
        return std::nullopt;
    }
    // The value is not range-checked here: bytes 0xE8 0x03 give 1000, and a second byte of 0x80 or
    // more gives a negative count.
    std::uint8_t bytes[2] = {0, 0};
    // Cleared first because a zero after a failed read is reported as a file too short.
    errno = 0;
    const bool whole = readFully(files, fd, bytes, sizeof bytes, kSectorCountOffset);
    // Saved before close, which may change errno.
    const int error = errno;
    files.close(fd);
    if (!whole) {
        if (problem != nullptr) {
            *problem = name + ": " +
                       (error != 0 ? systemReason(error) : std::string("too short to hold the sector count"));
        }
        return std::nullopt;
    }
    // Little-endian, as every field of the game's files.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

}  // namespace orbitrant
