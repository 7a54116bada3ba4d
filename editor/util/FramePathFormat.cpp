/*
 * Finds the first integer conversion in a frame path pattern, rebuilds it as a format of its own
 * and puts the printed number between the texts on either side. Both public functions use the same
 * search, so they agree on which conversion counts. The text around the conversion never reaches
 * printf; it only has its doubled percent signs reduced.
 */
#include "editor/util/FramePathFormat.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

namespace lumeditor::util {
namespace {

struct Conversion {
    std::string flags;
    std::optional<int> width;
    // Precision 0 differs from no precision: frame 0 prints as nothing with "%.0d" but as "0" with
    // "%d".
    std::optional<int> precision;
    char kind = 'd';
    // Index just past the conversion.
    std::size_t end = 0;
};

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

// Reads digits at `position`; a number past the limit is an error naming it.
std::optional<int> readNumber(std::string_view pattern, std::size_t& position) {
    if (position >= pattern.size() || !isDigit(pattern[position])) {
        return std::nullopt;
    }
    long value = 0;
    const std::size_t start = position;
    while (position < pattern.size() && isDigit(pattern[position])) {
        value = value * 10 + (pattern[position] - '0');
        // Checked after each digit, so the value never passes 10249 (1024 * 10 + 9) and cannot
        // overflow, however many digits the pattern holds.
        if (value > maxFrameFieldWidth) {
            throw std::runtime_error("Frame number field \"" + std::string(pattern.substr(start)) + "\" in \"" +
                                     std::string(pattern) + "\" is wider than the limit of " +
                                     std::to_string(maxFrameFieldWidth));
        }
        ++position;
    }
    return static_cast<int>(value);
}

// The integer conversion starting at `percent` (the "%" itself), if it is one.
std::optional<Conversion> parseConversion(std::string_view pattern, std::size_t percent) {
    Conversion conversion;
    std::size_t position = percent + 1;
    // Zeros straight after the percent sign are taken as flags, so "%03d" gives the flag "0" and
    // width 3.
    while (position < pattern.size() && std::string_view("-+ #0").find(pattern[position]) != std::string_view::npos) {
        conversion.flags.push_back(pattern[position++]);
    }
    conversion.width = readNumber(pattern, position);
    if (position < pattern.size() && pattern[position] == '.') {
        ++position;
        conversion.precision = readNumber(pattern, position).value_or(0);
    }
    // The two-letter modifiers come first: matching "h" first in "%hhd" would leave an "h" where
    // the kind is expected, and the conversion would be rejected.
    for (std::string_view length : {"hh", "ll", "h", "l", "j", "z", "t"}) {
        if (pattern.substr(position, length.size()) == length) {
            position += length.size();
            break;
        }
    }
    if (position >= pattern.size() || std::string_view("diuxXo").find(pattern[position]) == std::string_view::npos) {
        return std::nullopt;
    }
    conversion.kind = pattern[position];
    conversion.end = position + 1;
    return conversion;
}

// Formats the number with a format built here from the parsed parts only: one conversion, one
// value of the matching type.
std::string formatNumber(const Conversion& conversion, std::uint32_t number) {
    std::string format = "%" + conversion.flags;
    if (conversion.width) {
        format += std::to_string(*conversion.width);
    }
    if (conversion.precision) {
        format.push_back('.');
        format += std::to_string(*conversion.precision);
    }
    // The number is passed as a long long whatever modifier the pattern had, so "%hhd" with frame
    // 300 prints 300, and large frame numbers stay positive under "d".
    format += "ll";
    format.push_back(conversion.kind);
    // Width and precision are at most 1024 each, so these 2112 bytes hold the padded number with
    // its sign or prefix.
    char text[2 * maxFrameFieldWidth + 64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const bool isSigned = conversion.kind == 'd' || conversion.kind == 'i';
    const int length = isSigned ? std::snprintf(text, sizeof(text), format.c_str(), static_cast<long long>(number))
                                : std::snprintf(text, sizeof(text), format.c_str(),
                                                static_cast<unsigned long long>(number));
#pragma GCC diagnostic pop
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof(text)) {
        throw std::runtime_error("Formatting error");
    }
    return std::string(text, static_cast<std::size_t>(length));
}

// The text with each "%%" turned into one percent sign and every other character kept.
std::string withPercentSigns(std::string_view text) {
    std::string result;
    for (std::size_t position = 0; position < text.size(); ++position) {
        result.push_back(text[position]);
        // Pairs are taken from the left, so "%%%" becomes "%%": one sign from the pair, then the
        // lone one.
        if (text[position] == '%' && position + 1 < text.size() && text[position + 1] == '%') {
            ++position;
        }
    }
    return result;
}

// The position and form of the first integer conversion, skipping escaped percent signs.
std::optional<std::pair<std::size_t, Conversion>> firstConversion(std::string_view pattern) {
    for (std::size_t position = 0; position < pattern.size(); ++position) {
        if (pattern[position] != '%') {
            continue;
        }
        // Both signs are skipped, or the second one in "%%d" would be read as the start of a
        // conversion.
        if (position + 1 < pattern.size() && pattern[position + 1] == '%') {
            ++position;
            continue;
        }
        // After a failed parse the search goes on at the next character, so "%s_%d" still finds
        // its "%d".
        if (auto conversion = parseConversion(pattern, position)) {
            return std::make_pair(position, *conversion);
        }
    }
    return std::nullopt;
}

}

std::string formatFramePath(std::string_view pattern, std::uint32_t frameNumber) {
    const auto found = firstConversion(pattern);
    if (!found) {
        return withPercentSigns(pattern);
    }
    const auto& [percent, conversion] = *found;
    // With frame 7, "a%%_%03d_%d" becomes "a%_007_%d".
    return withPercentSigns(pattern.substr(0, percent)) + formatNumber(conversion, frameNumber) +
           withPercentSigns(pattern.substr(conversion.end));
}

// Throws as formatFramePath does when a width or precision it reads is past the limit.
bool containsFrameNumberPlaceholder(std::string_view pattern) {
    return firstConversion(pattern).has_value();
}

}
