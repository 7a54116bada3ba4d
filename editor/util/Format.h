#pragma once

#include <string>
#include <type_traits>

namespace lumeditor::util {

namespace detail {
// Measures, then formats into a buffer of the measured length; "Formatting error" when the
// printf routine reports an error or the length does not fit an int.
std::string formatVariadic(const char* format, ...);
}

// printf-style formatting into a new string. The format must be the program's own text, with
// one conversion per value: a user-given text can hold conversions that read values that were
// never passed (an output path with frame numbers goes through formatFramePath instead).
// Only numbers and C strings can be passed; anything else would not survive the variadic call.
template <typename... Values>
std::string format(const char* format, Values... values) {
    static_assert(((std::is_arithmetic_v<Values> || std::is_same_v<Values, const char*> ||
                    std::is_same_v<Values, char*>)&&...),
                  "format takes numbers and C strings only");
    return detail::formatVariadic(format, values...);
}

}
