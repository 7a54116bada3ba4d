#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emberlume {

// Numbers of the text payloads of meshes and vector fields. They are printed and parsed
// with "." as the decimal point whatever the locale, so files move between machines.

// printf "%u".
void appendUnsigned(std::string& text, std::uint32_t value);

// printf "%f": fixed notation with six decimals.
void appendFixed(std::string& text, double value);

// Reads numbers separated by single spaces. Like reading a stream up to each space, the end
// counts as reached only once a read has run into it: a text ending in a space yields one
// more, empty, number, which fails to convert.
//
// Conversions behave as the standard "stoul", "stof" and "stod" on the number (leading
// white space skipped, the longest numeric prefix taken) and fail the same way: the
// standard invalid-argument or out-of-range error carrying the conversion's name. Unlike
// "stoul", a negative number or one above 32 bits is refused rather than wrapped.
class PayloadTextReader {
public:
    explicit PayloadTextReader(std::string_view text) : text(text) {}

    bool atEnd() const { return endReached; }

    std::uint32_t readUnsigned();
    float readFloat();
    double readDouble();

private:
    std::string_view nextNumber();

    std::string_view text;
    std::size_t position = 0;
    bool endReached = false;
};

}
