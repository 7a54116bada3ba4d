#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/scripting/PatternWork.h"

namespace lumeditor::scripting {
namespace {

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) {
        result += text;
    }
    return result;
}

// The bound decides whether the matcher may run at all, so it must hold for the worst the
// matcher can do, yet stay close enough that ordinary searches of long texts are let through.
TEST(PatternWorkTest, TheBoundFollowsWhatTheMatcherCanTry) {
    struct Row {
        std::string name;
        std::string subject;
        std::string pattern;
        PatternSearch search;
        double limit;
        bool within;
    };
    const std::string text = repeated("some words  in a text\n", 5000);
    const std::string letters = repeated("a", 10000);
    const std::vector<Row> rows = {
        // A repeated item tries at most the longest run of characters it matches.
        {"blanks of a long text", text, "%s+", PatternSearch::anchorable, 1e7, true},
        {"words of a long text", text, "%a+", PatternSearch::everyPosition, 1e7, true},
        {"anything in a long text", text, ".+", PatternSearch::anchorable, 1e7, false},
        {"set of letters", text, "[a-z]+%s*", PatternSearch::anchorable, 1e7, true},
        {"lines of a long text", text, "[^\n]*\n", PatternSearch::anchorable, 1e7, true},
        {"complement of a letter that does not occur", text, "[^q]*", PatternSearch::anchorable, 1e7, false},
        {"escaped percent", repeated("%", 10) + text, "%%+", PatternSearch::anchorable, 1e7, true},
        {"long run of the repeated letter", letters, "a-b", PatternSearch::anchorable, 1e6, false},
        {"letter that does not occur", letters, "b*a", PatternSearch::anchorable, 1e6, true},
        // Each further repeated item multiplies the tries.
        {"one lazy item", letters, ".-b", PatternSearch::anchorable, 1e9, true},
        {"four lazy items", letters, ".-.-.-.-b", PatternSearch::anchorable, 1e9, false},
        {"four lazy items on a short subject", "aaaab", ".-.-.-.-b", PatternSearch::anchorable, 1e6, true},
        {"optional items", letters, "a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?a?b", PatternSearch::anchorable, 1e9, false},
        // An anchor leaves one start position, except for gmatch, where '^' anchors nothing.
        {"anchored lazy item", letters, "^.-b", PatternSearch::anchorable, 1e6, true},
        {"lazy item at every position", letters, ".-b", PatternSearch::anchorable, 1e6, false},
        {"caret in gmatch", letters, "^.-b", PatternSearch::everyPosition, 1e6, false},
        // Balanced matches and back references scan ahead.
        {"balanced match", repeated("(", 10000), "%b()", PatternSearch::anchorable, 1e6, false},
        {"anchored balanced match", repeated("(", 10000), "^%b()", PatternSearch::anchorable, 1e6, true},
        {"back reference", letters, "(a)%1", PatternSearch::anchorable, 1e6, false},
        // Plain text compares its length at each position, whatever its characters.
        {"plain text with pattern characters", letters, ".-.-.-.-b", PatternSearch::plain, 1e6, true},
        {"long plain text", letters, repeated("a", 200), PatternSearch::plain, 1e6, false},
        // A malformed pattern counts up to its fault, where the matcher stops.
        {"unclosed set after lazy items", letters, ".-[a", PatternSearch::anchorable, 1e9, true},
        {"percent at the end", letters, "a%", PatternSearch::anchorable, 1e6, true},
        {"frontier", text, "%f[%a]%a+", PatternSearch::anchorable, 1e7, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double work = patternWork(row.subject, row.pattern, row.search, row.limit);
        EXPECT_EQ(work <= row.limit, row.within) << work;
    }
}

// The matcher's worst case is reached, so the bound is no less than it: ".-b" on n letters
// without a b tries every length at every start, n (n + 1) / 2 tries in all.
TEST(PatternWorkTest, TheBoundIsNoLessThanTheWorstCase) {
    for (int length : {1, 10, 100, 1000}) {
        SCOPED_TRACE(length);
        const double tries = double(length) * double(length + 1) / 2.0;
        EXPECT_GE(patternWork(repeated("a", length), ".-b", PatternSearch::anchorable, 1e18), tries);
        EXPECT_GE(patternWork(repeated("a", length), "a*b", PatternSearch::anchorable, 1e18), tries);
    }
}

}
}
