/*
 * Pins down how parseCSV turns a text into rows of cells. Each test holds a table of named inputs
 * with the exact rows expected, and the loop below it compares the whole result, so a surplus or
 * missing cell fails just as a wrong character does. SCOPED_TRACE adds the case name to a failure,
 * which would otherwise point at the same line for every case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/localization/CsvParser.h"

namespace lumeditor::localization {
namespace {

using Rows = std::vector<CsvRow>;

// A separator opens a new cell or row even with nothing behind it: two commas give three empty
// cells, and "a\n" gives a second row of one empty cell. Callers have to expect that last row.
TEST(CsvParserTest, SplitsLinesIntoRowsAndCommasIntoCells) {
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    const Case cases[] = {
        {"empty text is one row of one empty cell", "", {{""}}},
        {"one cell", "abc", {{"abc"}}},
        {"three cells", "a,b,c", {{"a", "b", "c"}}},
        {"empty cells between commas", ",,", {{"", "", ""}}},
        {"two lines", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"final line feed gives a last empty row", "a\n", {{"a"}, {""}}},
        {"blank line in between", "a\n\nb", {{"a"}, {""}, {"b"}}},
        {"rows keep their own cell counts", "k,1,2\nx\ny,1", {{"k", "1", "2"}, {"x"}, {"y", "1"}}},
        {"blanks stay part of a cell", " a , b ", {{" a ", " b "}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseCSV(row.text), row.rows);
    }
}

// A double quote is dropped and flips the quoted state, in which a comma is text. Doubling it is
// no escape: in a""b the state flips twice and ab remains. A line feed ends the row and clears the
// state, so a quote left open can't swallow the following lines.
TEST(CsvParserTest, DoubleQuotesOnlySwitchBetweenPlainAndQuotedText) {
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    const Case cases[] = {
        {"comma inside quotes stays", "k,\"Open, save\"", {{"k", "Open, save"}}},
        {"two double quotes in a row produce nothing", "a\"\"b", {{"ab"}}},
        {"quoted part in the middle of a cell", "a\"b,c\"d,e", {{"ab,cd", "e"}}},
        {"empty quoted cell", "\"\",x", {{"", "x"}}},
        {"unclosed quote runs to the end of the line", "a,\"b,c", {{"a", "b,c"}}},
        {"unclosed quote ends with its line", "\"a,b\nc,d", {{"a,b"}, {"c", "d"}}},
        {"line feed inside quotes still ends the row", "k,\"one\ntwo\"", {{"k", "one"}, {"two"}}},
        {"four double quotes produce nothing", "\"\"\"\"", {{""}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseCSV(row.text), row.rows);
    }
}

// The C++ literal "a\\nb" holds four characters, of which the middle two become one line feed.
// With two backslashes before the n, the first stays and the second joins the n. Quotes standing
// between backslash and n don't keep them apart.
TEST(CsvParserTest, BackslashNBecomesALineFeed) {
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    const Case cases[] = {
        {"in a plain cell", "a\\nb", {{"a\nb"}}},
        {"in a quoted cell", "k,\"Line one\\nLine two, more\"", {{"k", "Line one\nLine two, more"}}},
        {"backslash backslash n", "a\\\\nb", {{"a\\\nb"}}},
        {"two in a row", "\\n\\n", {{"\n\n"}}},
        {"backslash before another letter stays", "a\\tb", {{"a\\tb"}}},
        {"backslash at the end of a cell stays", "a\\,b", {{"a\\", "b"}}},
        {"backslash and n split by a quote still join", "a\\\"\"n", {{"a\n"}}},
        {"capital N is no escape", "a\\Nb", {{"a\\Nb"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseCSV(row.text), row.rows);
    }
}

// One carriage return is dropped at the end of a line or of the text, so "a\r\r\n" keeps the first
// of its two.
TEST(CsvParserTest, CarriageReturnBeforeALineFeedIsPartOfTheLineEnd) {
    struct Case {
        std::string name;
        std::string text;
        Rows rows;
    };
    const Case cases[] = {
        {"windows line ends", "key,en,de\r\nlabel_ok,OK,Gut\r\n", {{"key", "en", "de"}, {"label_ok", "OK", "Gut"}, {""}}},
        {"last line without line feed", "a,b\r", {{"a", "b"}}},
        {"carriage return inside a line stays", "a\rb,c", {{"a\rb", "c"}}},
        {"only the last carriage return goes", "a\r\r\n", {{"a\r"}, {""}}},
        {"inside an unclosed quote", "k,\"v\r\nx", {{"k", "v"}, {"x"}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseCSV(row.text), row.rows);
    }
}

}
}
