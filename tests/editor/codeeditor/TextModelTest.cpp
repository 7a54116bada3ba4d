/*
 * Checks the text layer beneath the editor: UTF-8 repair and counting first, then a document
 * edited by line and column. Columns count code points while the strings hold bytes, so many rows
 * use characters of two to four bytes to tell the two apart. Replacing is checked three ways at
 * once: the returned position, the resulting text, and the position computed from the inserted
 * text alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/codeeditor/TextDocument.h"
#include "editor/codeeditor/Utf8.h"

namespace lumeditor::codeeditor {
namespace {

TEST(Utf8Test, IllFormedBytesBecomeReplacementCharacters) {
    struct Row {
        std::string name;
        std::string input;
        std::string expected;
    };
    // U+FFFD encoded in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    // Each bad byte gets a replacement of its own, not each broken sequence: the cut short
    // "\xE2\x82" gives two. A good byte after a bad lead byte is kept. That row splits its literal
    // because "a" is a hex digit and would otherwise join the escape.
    const std::vector<Row> rows = {
        {"ascii", "return t", "return t"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"stray continuation byte", "a\x80z", "a" + replacement + "z"},
        {"overlong slash", "\xC0\xAF", replacement + replacement},
        {"overlong three bytes", "\xE0\x80\xAF", replacement + replacement + replacement},
        {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
        {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
        {"cut short at the end", "x\xE2\x82", "x" + replacement + replacement},
        {"lead byte before ascii", "\xC3" "a", replacement + "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8::sanitize(row.input), row.expected);
    }
}

TEST(Utf8Test, ColumnsCountCodePoints) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(utf8::codePointCount(text), 5u);
    // The characters take 1, 2, 3, 4 and 1 bytes, so column 4 starts at 1+2+3+4 = 10. Column 5 is
    // the end of the text at 11, and column 6 past it is held there.
    const std::size_t offsets[] = {0, 1, 3, 6, 10, 11, 11};
    for (std::size_t column = 0; column < 7; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(utf8::byteOffset(text, column), offsets[column]);
    }
    EXPECT_EQ(utf8::decode(text, 6), 0x1F600u);
    std::string encoded;
    // The last two values, a surrogate and one beyond U+10FFFF, cannot be encoded and are appended
    // as U+FFFD.
    for (std::uint32_t codePoint : {0x61u, 0xE9u, 0x20ACu, 0x1F600u, 0xD800u, 0x110000u}) {
        utf8::append(encoded, codePoint);
    }
    EXPECT_EQ(encoded, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextDocumentTest, ReplacingKeepsLinesAndReturnsTheEndOfTheInsertedText) {
    struct Row {
        std::string name;
        std::string initial;
        TextPosition from;
        TextPosition to;
        std::string inserted;
        std::string expected;
        TextPosition after;
    };
    const std::vector<Row> rows = {
        {"insert in a line", "return t", {0, 7}, {0, 7}, "2*", "return 2*t", {0, 9}},
        {"insert lines", "ab", {0, 1}, {0, 1}, "1\n2\n3", "a1\n2\n3b", {2, 1}},
        {"join lines", "one\ntwo\nthree", {0, 3}, {2, 0}, "", "onethree", {0, 3}},
        {"positions in either order", "one\ntwo", {1, 1}, {0, 1}, "-", "o-wo", {0, 2}},
        {"columns are code points", "\xC3\xA9t\xC3\xA9", {0, 1}, {0, 2}, "\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC\xC3\xA9", {0, 2}},
        {"outside positions are clamped", "ab\ncd", {0, 9}, {7, 7}, "!", "ab!", {0, 3}},
        {"carriage returns become line ends", "", {0, 0}, {0, 0}, "a\r\nb\rc", "a\nb\nc", {2, 1}},
        {"invalid bytes are replaced", "", {0, 0}, {0, 0}, "a\xFF", "a\xEF\xBF\xBD", {0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextDocument document;
        document.text(row.initial);
        // Taken before replace(), because clamping depends on the text as it still is. In the
        // clamped row {0, 9} becomes {0, 2} and {7, 7} becomes {1, 2}; the smaller one is where
        // the insertion starts, whichever order the row gives.
        const TextPosition start = std::min(document.clamp(row.from), document.clamp(row.to));
        EXPECT_EQ(document.replace(row.from, row.to, row.inserted), row.after);
        EXPECT_EQ(document.text(), row.expected);
        // positionAfter() gets the cleaned text, in which "\r\n" is one line end: "a\r\nb\rc"
        // becomes three lines and ends at {2, 1}.
        EXPECT_EQ(TextDocument::positionAfter(start, TextDocument::clean(row.inserted)), row.after);
    }
}

TEST(TextDocumentTest, TextBetweenPositions) {
    TextDocument document;
    document.text("local a = 1\nlocal b = 2\nreturn a + b");
    EXPECT_EQ(document.textBetween({0, 6}, {0, 7}), "a");
    // Reversed positions give the same text as ordered ones, and the later position is exclusive,
    // so the "b" at column 6 is left out.
    EXPECT_EQ(document.textBetween({1, 6}, {0, 6}), "a = 1\nlocal ");
    EXPECT_EQ(document.textBetween({0, 0}, document.end()), document.text());
    EXPECT_EQ(document.end(), (TextPosition{2, 12}));
}

}
}
