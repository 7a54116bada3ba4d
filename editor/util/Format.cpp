/*
 * Formats in two passes over the same arguments: the first only measures, the second writes into a
 * string of that size.
 */
#include "editor/util/Format.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace lumeditor::util::detail {

std::string formatVariadic(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measured;
    // vsnprintf uses up the list it is given, so the measuring pass gets its own copy.
    va_copy(measured, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length < 0 || length == INT_MAX) {
        va_end(arguments);
        throw std::runtime_error("Formatting error");
    }
    // One byte more for the terminator vsnprintf writes; the resize drops it.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
#pragma GCC diagnostic pop
    va_end(arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}
