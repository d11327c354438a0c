#pragma once
// The way to the game directory as root walks it, a name at a time.
//
// A directory of another account's decides where each of its names leads:
// that account can put a link or another account's directory under the
// name the next run will take. Root taking such a name would reach a game
// directory that the account could not reach itself (and become its owner
// there). So root opens the names of -C one at a time, follows each
// symbolic link by hand, and refuses a step out of a directory of an
// account other than root into a directory that is not that account's
// own, as privileged tools that resolve paths for root do (systemd's
// "unsafe transition"). A step out of root's own directories, or within
// one account's, is taken.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/game_directory.h"

namespace orbitrant {

// Whether root may step from a directory owned by `fromUser` into a
// directory owned by `toUser`: out of root's own, or within one account's.
bool isSafeStep(std::uint32_t fromUser, std::uint32_t toUser);

// A step that root does not take: out of the directory `folder` (named as
// the walk came to it), owned by `fromUser`, into one owned by `toUser`.
struct UnsafeStep {
    std::string folder;
    std::uint32_t fromUser = 0;
    std::uint32_t toUser = 0;
};

// The problem line of an unsafe step on the way to the game directory
// `directoryName`, the two accounts named `fromName` and `toName`;
// `toAnAccount` when an account has the user id of the step's end (one to
// run as).
std::string unsafeStepLine(const UnsafeStep& step, const std::string& directoryName, const std::string& fromName,
                           const std::string& toName, bool toAnAccount);

// How a walk ended that did not reach its directory: a directory on the
// way that could not be entered, as openDirectories() says it, or an
// unsafe step.
struct WalkStopped {
    std::optional<DirectoryFailure> directory;
    std::optional<UnsafeStep> unsafe;
};

// Opens the directories of `directories` in turn, each relative to the one
// before, from the current directory, as openDirectories() does, but a
// name at a time, each link followed by hand, each step checked; the
// current directory is named `currentName` in the lines. Its descriptor
// (an O_PATH one), or where the walk stopped.
Expected<int, WalkStopped> walkToDirectories(const std::vector<std::string>& directories,
                                             const std::string& currentName);

}  // namespace orbitrant
