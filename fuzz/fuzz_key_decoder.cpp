// The key decoder on arbitrary byte streams, fed in arbitrary splits.
//
// Input: byte 0 chooses UTF-8 or Latin-1 input; byte 1 seeds the split
// points and where the owner's timeout falls; the rest is what the terminal
// sent.
// Checks:
//   - every key is an ordinary key other than NUL, or an extended key that
//     has a name;
//   - without timeouts, the keys do not depend on how the bytes were split
//     nor on when the keys were taken;
//   - after timeout() nothing is pending;
//   - a printable ASCII byte fed while nothing is pending is that key, alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/keys.h"
#include "support.h"

using namespace orbitrant;

namespace {

// A small generator for split sizes, so that one input byte varies them.
class Splitter {
public:
    explicit Splitter(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    std::uint32_t next(std::uint32_t below) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) % below;
    }

private:
    std::uint32_t state_;
};

// Takes every key decoded so far and checks each.
void drain(KeyDecoder& decoder, std::vector<Key>& keys) {
    while (decoder.hasKey()) {
        const std::optional<Key> key = decoder.takeKey();
        FUZZ_CHECK(key.has_value(), "hasKey said a key was there, takeKey gave none");
        if (key->isExtended()) {
            FUZZ_CHECK(keyName(*key).rfind("extended", 0) != 0, "an extended key without a name: " + keyName(*key));
        } else {
            FUZZ_CHECK(key->character() != 0, "a NUL key");
        }
        keys.push_back(*key);
    }
    FUZZ_CHECK(!decoder.takeKey().has_value(), "takeKey gave a key while hasKey said none");
}

std::vector<Key> decodeWhole(bool utf8, std::string_view bytes) {
    KeyDecoder decoder(utf8);
    decoder.feed(bytes);
    std::vector<Key> keys;
    drain(decoder, keys);
    return keys;
}

std::vector<Key> decodeSplit(bool utf8, std::string_view bytes, Splitter& splitter) {
    KeyDecoder decoder(utf8);
    std::vector<Key> keys;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + splitter.next(9));
        if (splitter.next(2) == 0) {
            decoder.feed(bytes.substr(at, length));
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                decoder.feedByte(static_cast<std::uint8_t>(bytes[at + i]));
            }
        }
        at += length;
        if (splitter.next(3) == 0) {
            drain(decoder, keys);
        }
    }
    drain(decoder, keys);
    return keys;
}

// Byte by byte, with the owner's timeout at chosen points.
void decodeWithTimeouts(bool utf8, std::string_view bytes, Splitter& splitter) {
    KeyDecoder decoder(utf8);
    std::vector<Key> keys;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool wasPending = decoder.pending();
        drain(decoder, keys);
        decoder.feedByte(byte);
        if (!wasPending && byte >= 0x20 && byte <= 0x7E) {
            FUZZ_CHECK(decoder.hasKey() && decoder.takeKey() == Key::character(byte) && !decoder.hasKey() && !decoder.pending(),
                       "printable byte " + std::to_string(byte) + " in the ground state is not that key");
        }
        if (splitter.next(4) == 0) {
            decoder.timeout();
            FUZZ_CHECK(!decoder.pending(), "still pending after timeout()");
        }
    }
    decoder.timeout();
    FUZZ_CHECK(!decoder.pending(), "still pending after timeout()");
    drain(decoder, keys);
    decoder.timeout();  // a second timeout changes nothing
    FUZZ_CHECK(!decoder.pending() && !decoder.hasKey(), "a second timeout() made a key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool utf8 = (data[0] & 1) == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::vector<Key> whole = decodeWhole(utf8, bytes);
    Splitter splitter(data[1]);
    for (int round = 0; round < 3; ++round) {
        FUZZ_CHECK(decodeSplit(utf8, bytes, splitter) == whole, "the keys depend on how the bytes were split");
    }
    decodeWithTimeouts(utf8, bytes, splitter);
    return 0;
}
