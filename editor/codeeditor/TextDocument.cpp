/*
 * Keeps the text as a vector of lines and sends each change of it through replace(), which clamps
 * and orders the positions, cleans the new text and splices it in as whole lines. Columns count
 * code points while std::string counts bytes, so a column is turned into a byte offset before a
 * line is cut. Each replacement also lowers the first-changed-line mark that
 * takeFirstChangedLine() hands out and resets.
 */
#include "editor/codeeditor/TextDocument.h"

#include <algorithm>
#include <utility>

#include "editor/codeeditor/Utf8.h"

namespace lumeditor::codeeditor {

// One empty line from the start, so end() can subtract one from the line count without wrapping.
TextDocument::TextDocument() : lines(1) {}

std::string TextDocument::clean(std::string_view text) {
    std::string valid = utf8::sanitize(text);
    std::string result;
    result.reserve(valid.size());
    for (std::size_t at = 0; at < valid.size(); ++at) {
        if (valid[at] == '\r') {
            result += '\n';
            // Swallows the "\n" of a "\r\n" pair, so "a\r\nb\rc" becomes "a\nb\nc" with no extra
            // empty line.
            if (at + 1 < valid.size() && valid[at + 1] == '\n') {
                ++at;
            }
        } else {
            result += valid[at];
        }
    }
    return result;
}

void TextDocument::text(std::string_view text) { replace({0, 0}, end(), text); }

std::string TextDocument::text() const {
    std::string result;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (index > 0) {
            result += '\n';
        }
        result += lines[index];
    }
    return result;
}

std::size_t TextDocument::lineLength(std::size_t index) const { return utf8::codePointCount(lines[index]); }

// A line past the last one gives the end of the text, whatever the column; a column past its line
// gives that line's end.
TextPosition TextDocument::clamp(TextPosition position) const {
    if (position.line >= lines.size()) {
        return end();
    }
    position.column = std::min(position.column, lineLength(position.line));
    return position;
}

TextPosition TextDocument::end() const { return {lines.size() - 1, lineLength(lines.size() - 1)}; }

std::string TextDocument::textBetween(TextPosition from, TextPosition to) const {
    from = clamp(from);
    to = clamp(to);
    if (to < from) {
        std::swap(from, to);
    }
    const std::size_t fromByte = utf8::byteOffset(lines[from.line], from.column);
    const std::size_t toByte = utf8::byteOffset(lines[to.line], to.column);
    if (from.line == to.line) {
        return lines[from.line].substr(fromByte, toByte - fromByte);
    }
    // With lines "ab", "cd", "ef", the range {0,1} to {2,1} gives "b\ncd\ne".
    std::string result = lines[from.line].substr(fromByte);
    for (std::size_t index = from.line + 1; index < to.line; ++index) {
        result += '\n';
        result += lines[index];
    }
    result += '\n';
    result += lines[to.line].substr(0, toByte);
    return result;
}

TextPosition TextDocument::replace(TextPosition from, TextPosition to, std::string_view inserted) {
    from = clamp(from);
    to = clamp(to);
    if (to < from) {
        std::swap(from, to);
    }
    // Copied before any line is touched, so `inserted` may view a line of this same document.
    const std::string cleaned = clean(inserted);
    const std::string head = lines[from.line].substr(0, utf8::byteOffset(lines[from.line], from.column));
    const std::string tail = lines[to.line].substr(utf8::byteOffset(lines[to.line], to.column));

    std::vector<std::string> newLines;
    std::size_t lineStart = 0;
    // Yields at least one piece, even for empty text, so the splice below can not leave the
    // document without lines. "a\n" yields "a" and "".
    while (true) {
        const std::size_t lineEnd = cleaned.find('\n', lineStart);
        newLines.emplace_back(cleaned.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart));
        if (lineEnd == std::string::npos) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    // Computed before the tail is joined on, which would otherwise be counted too. At {2,4}, "xy"
    // ends at {2,6} and "x\ny" at {3,1}.
    const TextPosition after{from.line + newLines.size() - 1,
                             (newLines.size() == 1 ? from.column : 0) + utf8::codePointCount(newLines.back())};
    newLines.front().insert(0, head);
    newLines.back() += tail;

    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(from.line);
    lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(to.line) + 1);
    // begin() is asked for again because the erase invalidated `first`.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(from.line), std::make_move_iterator(newLines.begin()),
                 std::make_move_iterator(newLines.end()));
    // Keeps the lowest line over several edits until the mark is taken.
    firstChangedLine = std::min(firstChangedLine, from.line);
    return after;
}

std::size_t TextDocument::takeFirstChangedLine() {
    return std::exchange(firstChangedLine, lines.size());
}

// Expects cleaned text, since only "\n" counts as a break. From {1,3}, "ab\nc" ends at {2,1}.
TextPosition TextDocument::positionAfter(TextPosition start, std::string_view text) {
    const std::size_t lastBreak = text.rfind('\n');
    if (lastBreak == std::string_view::npos) {
        return {start.line, start.column + utf8::codePointCount(text)};
    }
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return {start.line + breaks, utf8::codePointCount(text.substr(lastBreak + 1))};
}

}
