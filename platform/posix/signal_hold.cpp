/*
 * Blocks the ending signals for the object's lifetime, then puts the earlier mask back, so that
 * holds can nest.
 */
#include "platform/signal_hold.h"

#include <csignal>

namespace orbitrant {

static_assert(sizeof(sigset_t) <= sizeof(std::array<std::byte, 128>) && alignof(sigset_t) <= 8);

SignalHold::SignalHold() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&blocked, signal);
    held_ = ::sigprocmask(SIG_BLOCK, &blocked, reinterpret_cast<sigset_t*>(saved_.data())) == 0;
}

SignalHold::~SignalHold() {
    // Only after a successful block: otherwise saved_ holds no mask to restore.
    if (held_) ::sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_.data()), nullptr);
}

}  // namespace orbitrant
