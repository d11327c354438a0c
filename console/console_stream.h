#pragma once
// ConsoleStream: positioned, coloured output into the console model. Every
// insertion reaches the model before it returns; insertions apply left to
// right, so text, numbers and manipulators mix in one statement:
//
//   ConsoleStream out(console);
//   out << moveTo(17, 6) << foreground(colours::lightGreen) << "Done.";

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace orbitrant {

struct MoveTo {
    int column;
    int row;
};
struct Foreground {
    int colour;
};
struct Background {
    int colour;
};
struct SetWindow {
    int left;
    int top;
    int right;
    int bottom;
};
// Bytes that are data, shown as their glyphs whatever they hold.
struct Glyphs {
    std::string_view bytes;
};
struct EndLine {};
struct ClearWindow {};

inline MoveTo moveTo(int column, int row) { return {column, row}; }
inline Foreground foreground(int colour) { return {colour}; }
inline Background background(int colour) { return {colour}; }
inline SetWindow setWindow(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline Glyphs glyphs(std::string_view bytes) { return {bytes}; }
inline constexpr EndLine endLine{};
inline constexpr ClearWindow clearWindow{};

// Attribute arithmetic of the foreground and background manipulators.
std::uint8_t withForeground(std::uint8_t attribute, int colour);
std::uint8_t withBackground(std::uint8_t attribute, int colour);

class ConsoleStream {
public:
    explicit ConsoleStream(Console& console) : console_(console) {}
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

    // Text and single bytes go through the output rules; a line feed inserted
    // here is preceded by a carriage return.
    ConsoleStream& operator<<(std::string_view text);
    ConsoleStream& operator<<(const char* text) { return *this << std::string_view(text); }
    ConsoleStream& operator<<(const std::string& text) { return *this << std::string_view(text); }
    ConsoleStream& operator<<(char byte);
    // Numbers in decimal, "-" before a negative one, no padding.
    ConsoleStream& operator<<(short number);
    ConsoleStream& operator<<(int number);

    ConsoleStream& operator<<(Glyphs text);
    ConsoleStream& operator<<(MoveTo m);
    ConsoleStream& operator<<(Foreground f);
    ConsoleStream& operator<<(Background b);
    ConsoleStream& operator<<(SetWindow w);
    ConsoleStream& operator<<(EndLine);
    ConsoleStream& operator<<(ClearWindow);

    Console& console() { return console_; }

private:
    Console& console_;
};

}  // namespace orbitrant
