#include "editor/scripting/PatternWork.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>

namespace lumeditor::scripting {
namespace {

constexpr std::size_t malformed = std::string_view::npos;

unsigned char patternByte(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

// Whether `c` belongs to the class letter `letter` of "%letter" (an upper-case letter is the
// complement, any other character stands for itself). The matcher uses the same <cctype> tests.
bool inClass(unsigned char c, unsigned char letter) {
    bool member = false;
    switch (std::tolower(letter)) {
    case 'a': member = std::isalpha(c) != 0; break;
    case 'c': member = std::iscntrl(c) != 0; break;
    case 'd': member = std::isdigit(c) != 0; break;
    case 'g': member = std::isgraph(c) != 0; break;
    case 'l': member = std::islower(c) != 0; break;
    case 'p': member = std::ispunct(c) != 0; break;
    case 's': member = std::isspace(c) != 0; break;
    case 'u': member = std::isupper(c) != 0; break;
    case 'w': member = std::isalnum(c) != 0; break;
    case 'x': member = std::isxdigit(c) != 0; break;
    default: return letter == c;
    }
    return std::isupper(letter) != 0 ? !member : member;
}

// Whether `c` belongs to the set "[...]" that starts at `open` and whose ']' is at `close`.
bool inSet(unsigned char c, std::string_view pattern, std::size_t open, std::size_t close) {
    std::size_t at = open;
    bool member = true;
    if (pattern[at + 1] == '^') {
        member = false;
        ++at;
    }
    while (++at < close) {
        if (pattern[at] == '%') {
            ++at;
            if (inClass(c, patternByte(pattern, at))) {
                return member;
            }
        } else if (pattern[at + 1] == '-' && at + 2 < close) {
            at += 2;
            if (patternByte(pattern, at - 2) <= c && c <= patternByte(pattern, at)) {
                return member;
            }
        } else if (patternByte(pattern, at) == c) {
            return member;
        }
    }
    return !member;
}

// The index just past the single-character class at `at`; `malformed` when it is.
std::size_t classEnd(std::string_view pattern, std::size_t at) {
    const char first = pattern[at++];
    if (first == '%') {
        return at < pattern.size() ? at + 1 : malformed;
    }
    if (first != '[') {
        return at;
    }
    if (at < pattern.size() && pattern[at] == '^') {
        ++at;
    }
    // The first character of a set is never its end, so "[]]" holds ']'.
    do {
        if (at >= pattern.size()) {
            return malformed;
        }
        if (pattern[at++] == '%' && at < pattern.size()) {
            ++at;
        }
    } while (at >= pattern.size() || pattern[at] != ']');
    return at + 1;
}

bool matchesOne(unsigned char c, std::string_view pattern, std::size_t at, std::size_t end) {
    switch (pattern[at]) {
    case '.': return true;
    case '%': return inClass(c, patternByte(pattern, at + 1));
    case '[': return inSet(c, pattern, at, end - 1);
    default: return patternByte(pattern, at) == c;
    }
}

// The search of one pattern, item by item.
class PatternEstimate {
public:
    PatternEstimate(std::string_view subject, double limit) : subject(subject), limit(limit) {}

    double starts = 0.0;
    double branches = 1.0;
    double pathSteps = 0.0;

    double bound() const { return starts * branches * std::max(pathSteps, 1.0); }
    bool withinLimit() const { return bound() <= limit; }
    double wholeSubject() const { return static_cast<double>(subject.size()) + 1.0; }

    // How many lengths a repeated class [at, end) can try: one more than its longest run in
    // the subject. Finding the run costs a scan, which is charged like the matcher's steps;
    // once those scans would pass the limit, the whole subject is taken instead.
    double repeatChoices(std::string_view pattern, std::size_t at, std::size_t end) {
        const double tableSteps = 256.0 * static_cast<double>(end - at);
        if (scanned + tableSteps + wholeSubject() > limit) {
            return wholeSubject();
        }
        scanned += tableSteps;
        std::array<bool, 256> members{};
        bool all = true;
        for (std::size_t c = 0; c < members.size(); ++c) {
            members[c] = matchesOne(static_cast<unsigned char>(c), pattern, at, end);
            all = all && members[c];
        }
        if (all) {
            return wholeSubject();
        }
        scanned += wholeSubject();
        std::size_t longest = 0;
        std::size_t run = 0;
        for (const char c : subject) {
            run = members[static_cast<unsigned char>(c)] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return static_cast<double>(longest) + 1.0;
    }

private:
    std::string_view subject;
    double limit;
    double scanned = 0.0;
};

// Adds the item at `at` to the estimate; returns the index of the next item, `malformed` when
// the pattern is malformed there.
std::size_t addItem(PatternEstimate& estimate, std::string_view pattern, std::size_t at) {
    const char first = pattern[at];
    if (first == '(' || first == ')') {
        estimate.pathSteps += 1.0;
        return at + 1;
    }
    if (first == '%' && at + 1 < pattern.size()) {
        const char second = pattern[at + 1];
        if (second == 'b') {
            // A balanced match scans ahead without backtracking.
            estimate.pathSteps += estimate.wholeSubject();
            return at + 4 <= pattern.size() ? at + 4 : malformed;
        }
        if (second == 'f') {
            estimate.pathSteps += 1.0;
            return at + 2 < pattern.size() && pattern[at + 2] == '[' ? classEnd(pattern, at + 2) : malformed;
        }
        if (std::isdigit(static_cast<unsigned char>(second)) != 0) {
            // A back reference compares up to a capture's length.
            estimate.pathSteps += estimate.wholeSubject();
            return at + 2;
        }
    }
    const std::size_t end = classEnd(pattern, at);
    if (end == malformed) {
        return malformed;
    }
    const char repeat = end < pattern.size() ? pattern[end] : '\0';
    if (repeat == '*' || repeat == '+' || repeat == '-') {
        // Reached once per choice of the items before it: a scan over its run and one try of
        // the rest per length, both counted by the product of the choices.
        estimate.branches *= estimate.repeatChoices(pattern, at, end);
        estimate.pathSteps += 2.0;
        return end + 1;
    }
    if (repeat == '?') {
        estimate.branches *= 2.0;
        estimate.pathSteps += 1.0;
        return end + 1;
    }
    estimate.pathSteps += 1.0;
    return end;
}

}

double patternWork(std::string_view subject, std::string_view pattern, PatternSearch search, double limit) {
    PatternEstimate estimate(subject, limit);
    estimate.starts = estimate.wholeSubject();
    if (search == PatternSearch::plain) {
        estimate.pathSteps = static_cast<double>(pattern.size());
        return estimate.bound();
    }
    std::size_t at = 0;
    if (search == PatternSearch::anchorable && !pattern.empty() && pattern[0] == '^') {
        estimate.starts = 1.0;
        at = 1;
    }
    while (at < pattern.size() && estimate.withinLimit()) {
        at = addItem(estimate, pattern, at);
    }
    return estimate.bound();
}

}
