#pragma once
// KeyDecoder turns the raw bytes a terminal sends into the console's keys
// (console/keys.h).
//
// It understands the key sequences of xterm, VTE, rxvt, PuTTY, the Linux
// console, tmux and screen (CSI and SS3 forms, ESC [ n ~ forms, modifier
// forms, rxvt's ^ and $ forms, the Linux console's ESC [ [ A..E), UTF-8
// input (a typed character becomes its code page 437 byte, or nothing), and
// swallows escape sequences it does not know. It does no I/O and keeps no
// clock: the owner calls timeout() when pending() has been true for a short
// while without new bytes, which turns a lone ESC into the ESC key.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"

namespace orbitrant {

class KeyDecoder {
public:
    // With `utf8` false, bytes 0x80-0xFF are taken as Latin-1 characters.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    void feed(std::string_view bytes);
    void feedByte(std::uint8_t byte);

    // True while the bytes fed so far end in an unfinished sequence.
    bool pending() const { return state_ != State::ground; }
    // No more bytes came: a lone ESC becomes the ESC key, ESC [ and ESC O become
    // Alt+[ and Alt+O, anything longer that is unfinished is dropped.
    void timeout();

    bool hasKey() const { return !keys_.empty(); }
    // The next key, or nothing if none is decoded yet.
    std::optional<Key> takeKey();

private:
    enum class State { ground, escape, csi, linuxFunction, ss3, utf8 };

    void ground(std::uint8_t byte);
    void startSequence(State state);
    // A byte of a CSI or SS3 sequence: a parameter or intermediate byte is
    // kept, a final byte ends the sequence through `finish`.
    void sequenceByte(std::uint8_t byte, void (KeyDecoder::*finish)(std::uint8_t));
    void finishCsi(std::uint8_t final);
    void finishSs3(std::uint8_t final);
    void finishUtf8();
    void emit(Key key) { keys_.push_back(key); }

    bool utf8_;
    State state_ = State::ground;
    bool afterCarriageReturn_ = false;
    std::string parameters_;     // parameter and intermediate bytes of a sequence
    bool tooLong_ = false;       // the sequence outgrew parameters_; it is dropped
    char32_t codePoint_ = 0;     // UTF-8 character being assembled
    int continuationBytes_ = 0;  // still to come
    int utf8Length_ = 0;
    std::deque<Key> keys_;
};

}  // namespace orbitrant
