#pragma once

#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumeditor::codeeditor {

// A place in the text: 0-based line and column, the column counted in code points.
struct TextPosition {
    std::size_t line = 0;
    std::size_t column = 0;

    auto operator<=>(const TextPosition&) const = default;
};

// The text of the code editor as lines of valid UTF-8 without line ends. There is always at
// least one line. Positions outside the text are clamped to it, never used as they are.
class TextDocument {
public:
    TextDocument();

    // Replaces everything; invalid UTF-8 becomes U+FFFD, "\r\n" and "\r" become line ends.
    void text(std::string_view text);
    // The lines joined with "\n".
    std::string text() const;

    std::size_t lineCount() const { return lines.size(); }
    const std::string& line(std::size_t index) const { return lines[index]; }
    // Length of a line in code points.
    std::size_t lineLength(std::size_t index) const;

    TextPosition clamp(TextPosition position) const;
    TextPosition end() const;
    std::string textBetween(TextPosition from, TextPosition to) const;

    // Replaces the text between the two positions (in either order) by `inserted`, which is
    // cleaned like a whole text, and returns the position just after the inserted text.
    TextPosition replace(TextPosition from, TextPosition to, std::string_view inserted);

    // The first line that changed since the counter was last taken; the line count when
    // nothing did. Lets the colouring start again where the text changed.
    std::size_t takeFirstChangedLine();

    // Where `text` ends when inserted at `start`.
    static TextPosition positionAfter(TextPosition start, std::string_view text);
    // The text cleaned for storing: valid UTF-8 with "\n" line ends only.
    static std::string clean(std::string_view text);

private:
    std::vector<std::string> lines;
    std::size_t firstChangedLine = 0;
};

}
