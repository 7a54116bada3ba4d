#pragma once

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace lumeditor::util {

// printf-style formatting into a new string. The format must be the program's own text, with
// one conversion per value: a user-given text can hold conversions that read values that were
// never passed (an output path with frame numbers goes through formatFramePath instead).
// Only numbers and C strings can be passed; anything else would not survive the variadic call.
template <typename... Values>
std::string format(const char* format, Values... values) {
    static_assert(((std::is_arithmetic_v<Values> || std::is_same_v<Values, const char*> ||
                    std::is_same_v<Values, char*>)&&...),
                  "format takes numbers and C strings only");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    const int length = std::snprintf(nullptr, 0, format, values...);
    if (length < 0 || length == INT_MAX) {
        throw std::runtime_error("Formatting error");
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, values...);
#pragma GCC diagnostic pop
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}
