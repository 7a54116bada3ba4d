#pragma once

#include <string_view>

namespace lumeditor::scripting {

// How a string function searches with its pattern.
enum class PatternSearch {
    // The pattern is plain text (string.find with its plain flag).
    plain,
    // A leading '^' anchors the match at the first position (find, match, gsub).
    anchorable,
    // Every position is tried whatever the pattern starts with (gmatch).
    everyPosition,
};

// An upper bound of the steps Lua's backtracking matcher can take to search all of `subject`
// for `pattern`, a step being about one character comparison. Each repeated item ('*', '+',
// '-') can try as many lengths as the longest run of matching characters in the subject, so
// the work grows with the product of those runs; "%b" and back references may scan the whole
// subject. Exact up to `limit`: once the bound passes it, a value above `limit` is returned
// without finishing, so that the estimate itself stays cheap. A malformed pattern is bounded by
// the part before the fault (the matcher stops there with its error).
double patternWork(std::string_view subject, std::string_view pattern, PatternSearch search, double limit);

}
