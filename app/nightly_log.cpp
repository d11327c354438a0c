/*
 * Chooses the time stamp for the lines of an unattended run: local time, unless descriptor 2
 * proves to be the journal, which stamps lines itself.
 */
#include "app/nightly_log.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace orbitrant {

bool errorOutputIsTheJournal() {
    const char* value = std::getenv("JOURNAL_STREAM");
    if (value == nullptr) return false;
    const std::string_view text = value;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    const auto [deviceEnd, deviceError] = std::from_chars(text.data(), text.data() + colon, device);
    const auto [inodeEnd, inodeError] = std::from_chars(text.data() + colon + 1, text.data() + text.size(), inode);
    // Both numbers must fill their whole part: "8:12x" fails because parsing stops at the x, and
    // ":12" because the device is empty.
    if (deviceError != std::errc() || deviceEnd != text.data() + colon || inodeError != std::errc() ||
        inodeEnd != text.data() + text.size()) {
        return false;
    }
    struct stat errorOutput {};
    // The variable alone is no proof, since a process inherits it even when its error output was
    // redirected elsewhere.
    return ::fstat(2, &errorOutput) == 0 && static_cast<unsigned long long>(errorOutput.st_dev) == device &&
           static_cast<unsigned long long>(errorOutput.st_ino) == inode;
}

PlainPlatform::Stamp nightlyLogStamp() {
    return errorOutputIsTheJournal() ? PlainPlatform::Stamp::none : PlainPlatform::Stamp::localTime;
}

}  // namespace orbitrant
