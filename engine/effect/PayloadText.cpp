/*
 * Prints numbers into text and reads them back through the locale-independent to_chars and
 * from_chars. For reading, nextNumber cuts the next piece out of the text and convert parses it,
 * turning error codes into exceptions that carry the name of the matching standard conversion. A
 * reader moves forward through a view, so the viewed characters must outlive it.
 */
#include "engine/effect/PayloadText.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace emberlume {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips what "stof" and its siblings skip before the number and returns where the digits
// (or the minus sign) begin; a "+" is accepted once, as strtod does.
const char* skipPrefix(const char* first, const char* last, bool allowMinus, const char* conversion) {
    while (first != last && isSpace(*first)) {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
        // Once the plus is skipped, from_chars would read "+-5" as -5, so this pair is refused
        // here.
        if (first != last && *first == '-') {
            throw std::invalid_argument(conversion);
        }
    }
    if (!allowMinus && first != last && *first == '-') {
        throw std::invalid_argument(conversion);
    }
    return first;
}

template <typename T>
T convert(std::string_view number, const char* conversion) {
    const char* last = number.data() + number.size();
    // from_chars skips neither white space nor a plus sign, so both are removed first.
    const char* first = skipPrefix(number.data(), last, std::is_floating_point_v<T>, conversion);
    T value{};
    auto result = std::from_chars(first, last, value);
    if (result.ec == std::errc::invalid_argument) {
        throw std::invalid_argument(conversion);
    }
    if (result.ec == std::errc::result_out_of_range) {
        throw std::out_of_range(conversion);
    }
    return value;
}

}

void appendUnsigned(std::string& text, std::uint32_t value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // to_chars writes no terminating zero; result.ptr marks the end of the digits.
    text.append(buffer, result.ptr);
}

void appendFixed(std::string& text, double value) {
    // The largest double in fixed notation has 309 digits, a sign, a point and six decimals.
    char buffer[330];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    text.append(buffer, result.ptr);
}

// For "1 2" the first call returns "1" and moves to position 2; the second finds no space, returns
// "2" and marks the end. Two spaces in a row yield an empty number between them.
std::string_view PayloadTextReader::nextNumber() {
    if (position >= text.size()) {
        endReached = true;
        return {};
    }
    auto space = text.find(' ', position);
    if (space == std::string_view::npos) {
        auto number = text.substr(position);
        position = text.size();
        endReached = true;
        return number;
    }
    auto number = text.substr(position, space - position);
    position = space + 1;
    return number;
}

std::uint32_t PayloadTextReader::readUnsigned() {
    // Parsed in 64 bits so that 4294967296 arrives whole and fails the range check below.
    auto value = convert<std::uint64_t>(nextNumber(), "stoul");
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        throw std::out_of_range("stoul");
    }
    return static_cast<std::uint32_t>(value);
}

float PayloadTextReader::readFloat() {
    return convert<float>(nextNumber(), "stof");
}

double PayloadTextReader::readDouble() {
    return convert<double>(nextNumber(), "stod");
}

}
