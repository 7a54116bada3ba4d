/*
 * Converts between UTF-8 bytes and code points. sequenceLength() does the strict checking, and
 * sanitize() builds on it to turn any bytes into valid UTF-8. The counting, offset and decoding
 * functions check far less and rely on text that is already valid, while append() encodes a single
 * code point.
 */
#include "editor/codeeditor/Utf8.h"

namespace lumeditor::codeeditor::utf8 {
namespace {

constexpr char replacementCharacter[] = "\xEF\xBF\xBD";

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}

// Returns 0 both at the end of the text and for an invalid sequence, so a caller that steps by the
// result must handle 0 or it would stand still.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[at + index]); };
    const unsigned char first = byte(0);
    if (first < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    // For example E0 80 80 fails because 80 is below A0 (overlong), and ED A0 80 because A0 is
    // above 9F (a surrogate).
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is compared first, so a sequence cut off by the end of the text is never read
    // past it.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        if (!continuation(byte(index))) {
            return 0;
        }
    }
    return length;
}

std::string sanitize(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            result += replacementCharacter;
            // Moves on by one byte only, so valid text after a broken sequence survives: E2 82 61
            // becomes two replacement characters and "a".
            ++at;
        } else {
            result.append(text, at, length);
            at += length;
        }
    }
    return result;
}

// Counts the bytes that start a sequence, which equals the number of code points only in valid
// text.
std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += continuation(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    return count;
}

// A column past the end gives text.size(). In "aéb" column 2 is byte 3, since "é" takes two bytes.
std::size_t byteOffset(std::string_view text, std::size_t column) {
    std::size_t at = 0;
    for (std::size_t counted = 0; counted < column && at < text.size(); ++counted) {
        ++at;
        while (at < text.size() && continuation(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
    }
    return at;
}

// `at` must be inside the text and on the first byte of a sequence.
std::uint32_t decode(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) {
        return first;
    }
    std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    // The mask keeps the payload bits of the first byte, 0x0F for length 3. E2 82 AC gives 0x2,
    // then 0x82, then 0x20AC.
    std::uint32_t codePoint = first & (0x7F >> length);
    for (std::size_t index = 1; index < length && at + index < text.size(); ++index) {
        codePoint = codePoint << 6 | (static_cast<unsigned char>(text[at + index]) & 0x3F);
    }
    return codePoint;
}

// Surrogates and values past U+10FFFF are replaced, so valid text stays valid whatever is
// appended.
void append(std::string& text, std::uint32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        text += replacementCharacter;
    } else if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 becomes C3 A9: the upper bits (3) go into the first byte and the lower six (0x29)
        // into the second. The longer forms split the same way, six bits per following byte.
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}
