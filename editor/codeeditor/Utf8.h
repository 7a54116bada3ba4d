#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The code editor keeps its text as valid UTF-8 and counts columns in code points; these are
// the few conversions it needs. Everything but `sanitize` expects valid UTF-8.
namespace lumeditor::codeeditor::utf8 {

// Length of the well-formed sequence that starts at `at` (1 to 4), or 0 when the bytes there
// are not one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t sequenceLength(std::string_view text, std::size_t at);

// The text with every ill-formed byte replaced by U+FFFD.
std::string sanitize(std::string_view text);

std::size_t codePointCount(std::string_view text);

// Byte offset of code point `column`; the text's size for a column at or past its end.
std::size_t byteOffset(std::string_view text, std::size_t column);

// The code point at `at` (which starts a sequence).
std::uint32_t decode(std::string_view text, std::size_t at);

void append(std::string& text, std::uint32_t codePoint);

}
