/*
 * Turns each insertion into calls on the Console, which holds the cursor, window and attribute;
 * the stream has no state of its own. Text is drawn byte by byte and then handed whole to
 * noteText. Numbers, single characters and endLine reach the cells but not noteText.
 */
#include "console/console_stream.h"

#include <string>

namespace orbitrant {

// Bits 4 to 6, the background, are kept; bit 7 comes from the colour, so an old one is dropped.
// Colour 10 on 0x1F gives 0x1A.
std::uint8_t withForeground(std::uint8_t attribute, int colour) {
    return static_cast<std::uint8_t>((attribute & 0x70) | (colour & 0x8F));
}

// Only the colour's low three bits count: 9 gives the same background as 1, turning 0x0E into
// 0x1E.
std::uint8_t withBackground(std::uint8_t attribute, int colour) {
    return static_cast<std::uint8_t>((attribute & 0x8F) | ((colour * 16) & 0x70));
}

ConsoleStream& ConsoleStream::operator<<(std::string_view text) {
    for (const char c : text) {
        *this << c;
    }
    console_.noteText(text);
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(Glyphs text) {
    console_.writeGlyphs(text.bytes);
    console_.noteText(text.bytes);
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(char byte) {
    if (byte == '\n') {
        console_.writeByte('\r');
    }
    console_.writeByte(static_cast<std::uint8_t>(byte));
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(short number) { return *this << static_cast<int>(number); }

ConsoleStream& ConsoleStream::operator<<(int number) {
    console_.write(std::to_string(number));
    return *this;
}

// A refused position is not reported, and the text that follows continues at the old cursor.
ConsoleStream& ConsoleStream::operator<<(MoveTo m) {
    console_.moveCursor(m.column, m.row);
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(Foreground f) {
    console_.setAttribute(withForeground(console_.attribute(), f.colour));
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(Background b) {
    console_.setAttribute(withBackground(console_.attribute(), b.colour));
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(SetWindow w) {
    console_.setWindow(w.left, w.top, w.right, w.bottom);
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(EndLine) {
    console_.write("\r\n");
    return *this;
}

ConsoleStream& ConsoleStream::operator<<(ClearWindow) {
    console_.clearWindow();
    return *this;
}

}  // namespace orbitrant
