#include "console/key_decoder.h"

#include "rules/cp437.h"

namespace orbitrant {

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::size_t kMaxParameters = 32;

// The key in ESC [ n ~ (also the ^, $ and @ forms of rxvt), or nothing for a
// number that is no key of ours.
std::optional<ExtendedKey> tildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return ExtendedKey::home;
    case 2: return ExtendedKey::insert;
    case 3: return ExtendedKey::deleteKey;
    case 4:
    case 8: return ExtendedKey::end;
    case 5: return ExtendedKey::pageUp;
    case 6: return ExtendedKey::pageDown;
    case 23: return ExtendedKey::f11;
    case 24: return ExtendedKey::f12;
    default: break;
    }
    if (n >= 11 && n <= 15) {
        return functionKey(n - 10);  // F1-F5
    }
    if (n >= 17 && n <= 21) {
        return functionKey(n - 11);  // F6-F10
    }
    return std::nullopt;
}

// The key of a final letter that names a key by itself (arrows, Home, End,
// F1-F4), in CSI and SS3 sequences alike; nothing if it names none.
std::optional<ExtendedKey> letterKey(std::uint8_t final) {
    switch (final) {
    case 'A': case 'a': return ExtendedKey::up;
    case 'B': case 'b': return ExtendedKey::down;
    case 'C': case 'c': return ExtendedKey::right;
    case 'D': case 'd': return ExtendedKey::left;
    case 'H': return ExtendedKey::home;
    case 'F': return ExtendedKey::end;
    case 'P': return ExtendedKey::f1;
    case 'Q': return ExtendedKey::f2;
    case 'R': return ExtendedKey::f3;
    case 'S': return ExtendedKey::f4;
    default: return std::nullopt;
    }
}

struct Parameters {
    int first = -1;  // -1 when absent
    int count = 0;
    bool plain = true;  // only digits and ';'
};

Parameters parse(std::string_view text) {
    Parameters p;
    if (text.empty()) {
        return p;
    }
    p.count = 1;
    bool inFirst = true;
    for (char c : text) {
        if (c == ';') {
            ++p.count;
            inFirst = false;
        } else if (c >= '0' && c <= '9') {
            if (inFirst) {
                int digit = c - '0';
                p.first = p.first < 0 ? digit : (p.first > 9999 ? p.first : p.first * 10 + digit);
            }
        } else {
            p.plain = false;
        }
    }
    return p;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (char c : bytes) {
        feedByte(static_cast<std::uint8_t>(c));
    }
}

std::optional<Key> KeyDecoder::takeKey() {
    if (keys_.empty()) {
        return std::nullopt;
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::feedByte(std::uint8_t byte) {
    switch (state_) {
    case State::ground:
        ground(byte);
        return;
    case State::escape:
        if (byte == '[') {
            startSequence(State::csi);
        } else if (byte == 'O') {
            startSequence(State::ss3);
        } else if (byte == kEscape) {
            emit(keys::escape);  // ESC ESC: the first is the key, the second may start a sequence
        } else {
            emit(keys::escape);  // Alt+key arrives as ESC, then the key
            state_ = State::ground;
            ground(byte);
        }
        return;
    case State::csi:
        if (byte == '[' && parameters_.empty()) {
            state_ = State::linuxFunction;
        } else if (byte == '$' && parse(parameters_).plain) {
            finishCsi(byte);  // rxvt's shifted keys: ESC [ n $
        } else {
            sequenceByte(byte, &KeyDecoder::finishCsi);
        }
        return;
    case State::linuxFunction:
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E') {
            emit(functionKey(1 + (byte - 'A')));
        } else if (byte < 0x40 || byte > 0x7E) {
            ground(byte);
        }
        return;
    case State::ss3:
        sequenceByte(byte, &KeyDecoder::finishSs3);
        return;
    case State::utf8:
        if (byte >= 0x80 && byte <= 0xBF) {
            codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
            if (--continuationBytes_ == 0) {
                state_ = State::ground;
                finishUtf8();
            }
        } else {
            state_ = State::ground;  // an invalid sequence is dropped
            ground(byte);
        }
        return;
    }
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    parameters_.clear();
    tooLong_ = false;
}

void KeyDecoder::sequenceByte(std::uint8_t byte, void (KeyDecoder::*finish)(std::uint8_t)) {
    if (byte >= 0x20 && byte <= 0x3F) {
        if (parameters_.size() < kMaxParameters) {
            parameters_ += static_cast<char>(byte);
        } else {
            tooLong_ = true;
        }
    } else if (byte >= 0x40 && byte <= 0x7E) {
        (this->*finish)(byte);
    } else {
        // Not part of a sequence: drop what came so far, take the byte anew.
        state_ = State::ground;
        ground(byte);
    }
}

void KeyDecoder::ground(std::uint8_t byte) {
    bool afterCr = afterCarriageReturn_;
    afterCarriageReturn_ = false;
    if (byte == kEscape) {
        state_ = State::escape;
    } else if (byte == '\r') {
        emit(keys::enter);
        afterCarriageReturn_ = true;
    } else if (byte == '\n') {
        if (!afterCr) {
            emit(keys::enter);  // CR LF is one Enter
        }
    } else if (byte == 0x7F || byte == 0x08) {
        emit(keys::backspace);
    } else if (byte == 0x00) {
        // Ctrl+Space: no key of ours.
    } else if (byte < 0x80) {
        emit(Key::character(byte));
    } else if (!utf8_) {
        int mapped = cp437::fromUnicode(byte);
        if (mapped >= 0) {
            emit(Key::character(static_cast<std::uint8_t>(mapped)));
        }
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        state_ = State::utf8;
        codePoint_ = byte & 0x1F;
        continuationBytes_ = utf8Length_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        state_ = State::utf8;
        codePoint_ = byte & 0x0F;
        continuationBytes_ = utf8Length_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        state_ = State::utf8;
        codePoint_ = byte & 0x07;
        continuationBytes_ = utf8Length_ = 3;
    }
    // Other bytes 0x80-0xFF cannot start a UTF-8 character: ignored.
}

void KeyDecoder::finishUtf8() {
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    bool valid = codePoint_ >= kSmallest[utf8Length_] && codePoint_ <= 0x10FFFF &&
                 !(codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF);
    if (!valid) {
        return;
    }
    int mapped = cp437::fromUnicode(codePoint_);
    if (mapped >= 0) {
        emit(Key::character(static_cast<std::uint8_t>(mapped)));
    }
}

void KeyDecoder::finishCsi(std::uint8_t final) {
    state_ = State::ground;
    if (tooLong_) {
        return;
    }
    Parameters p = parse(parameters_);
    if (!p.plain) {
        return;  // private or unknown forms (replies, mouse reports, ...)
    }
    std::optional<ExtendedKey> key;
    switch (final) {
    case '~':
    case '^':
    case '$':
    case '@':
        key = tildeKey(p.first);  // also swallows the paste markers 200 and 201
        break;
    case 'a': case 'b': case 'c': case 'd':
        if (p.count == 0) {
            key = letterKey(final);  // rxvt's shifted arrows
        }
        break;
    case 'R':
        // ESC [ row ; column R is a cursor report; only a bare ESC [ R is F3.
        if (p.count == 0) {
            key = letterKey(final);
        }
        break;
    case 'Z':
        key = ExtendedKey::shiftTab;
        break;
    default:
        // Arrows, Home, End, F1-F4, with or without a modifier (ESC [ 1 ; m X).
        key = letterKey(final);
        break;
    }
    if (key) {
        emit(*key);
    }
}

void KeyDecoder::finishSs3(std::uint8_t final) {
    state_ = State::ground;
    if (tooLong_ || !parse(parameters_).plain) {
        return;
    }
    if (final == 'M') {
        emit(keys::enter);  // keypad Enter
        return;
    }
    // Keypad keys in application mode (not asked for, but harmless to know);
    // ESC O a..d are rxvt's Ctrl+arrows and fall through to letterKey.
    if (final >= 'p' && final <= 'y') {
        emit(Key::character(static_cast<std::uint8_t>('0' + (final - 'p'))));
        return;
    }
    switch (final) {
    case 'j': emit('*'); return;
    case 'k': emit('+'); return;
    case 'l': emit(','); return;
    case 'm': emit('-'); return;
    case 'n': emit('.'); return;
    case 'o': emit('/'); return;
    case 'X': emit('='); return;
    default: break;
    }
    if (const std::optional<ExtendedKey> key = letterKey(final)) {
        emit(*key);
    }
}

void KeyDecoder::timeout() {
    switch (state_) {
    case State::ground:
        return;
    case State::escape:
        emit(keys::escape);
        break;
    case State::csi:
        if (parameters_.empty() && !tooLong_) {
            emit(keys::escape);  // Alt+[
            emit('[');
        }
        break;
    case State::ss3:
        if (parameters_.empty() && !tooLong_) {
            emit(keys::escape);  // Alt+O
            emit('O');
        }
        break;
    case State::linuxFunction:
    case State::utf8:
        break;  // unfinished: dropped
    }
    state_ = State::ground;
}

}  // namespace orbitrant
