/*
 * Splits one line of Lua into byte-range tokens for colouring, in a single pass from left to
 * right. The scanner first finishes whatever the previous line left open, then takes one token or
 * one whitespace character at a time until the line ends. The state passed in is also the state
 * handed on: an opening long bracket sets it and the matching closing one resets it, so what is
 * left at the end is what the next line must start with. Malformed Lua is not reported; it still
 * yields tokens.
 */
#include "editor/codeeditor/LuaTokenizer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lumeditor::codeeditor {
namespace {

// Looked up by linear search, so the order of the names carries no meaning.
constexpr std::array<std::string_view, 22> keywords = {
    "and", "break", "do", "else", "elseif", "end", "false", "for", "function", "goto", "if",
    "in", "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while",
};

// The global names of the libraries that the editor's Lua sandbox opens.
constexpr std::array<std::string_view, 27> builtIns = {
    "assert", "collectgarbage", "error", "getmetatable", "ipairs", "next", "pairs", "pcall", "print",
    "rawequal", "rawget", "rawlen", "rawset", "select", "setmetatable", "tonumber", "tostring", "type",
    "xpcall", "_G", "_VERSION", "coroutine", "math", "string", "table", "utf8", "warn",
};

// Longest first, so that "..." wins over ".." and ".".
constexpr std::array<std::string_view, 33> punctuation = {
    "...", "..", "==", "~=", "<=", ">=", "<<", ">>", "//", "::", "+", "-", "*", "/", "%", "^", "#",
    "&", "~", "|", "<", ">", "=", "(", ")", "{", "}", "[", "]", ";", ":", ",", ".",
};

// Plain comparisons keep these tests independent of the locale and well defined for bytes from
// 0x80 up, which a signed char holds as negative values; such bytes match none of them.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Good for one scan() only, which moves the tokens out. The line is viewed, not copied, so its
// storage must outlive the scanner.
class LineScanner {
public:
    LineScanner(std::string_view line, LuaLineState state) : line(line), state(state) {}

    // The loop ends because each scanToken() call consumes at least one byte. From the code state,
    // `x = 1` gives the ranges [0,1), [2,3) and [4,5).
    LuaLine scan() {
        continueOpenToken();
        while (at < line.size()) {
            scanToken();
        }
        return {std::move(tokens), state};
    }

private:
    // Drops empty ranges, such as an empty line inside a long string: no token is made, yet the
    // state stays open.
    void add(std::size_t begin, TokenKind kind) {
        if (at > begin) {
            tokens.push_back({begin, at, kind});
        }
    }

    // A long string or comment, or a quoted string, carried over from the previous line.
    void continueOpenToken() {
        switch (state.mode) {
        case LuaLineState::Mode::longString:
            finishLongBracket(0, TokenKind::string);
            break;
        case LuaLineState::Mode::longComment:
            finishLongBracket(0, TokenKind::comment);
            break;
        case LuaLineState::Mode::quotedString:
            // For this mode `level` holds the quote character, so the cast brings it back.
            finishQuotedString(0, static_cast<char>(state.level));
            break;
        case LuaLineState::Mode::code:
            break;
        }
    }

    // Level of a long bracket "[", "="*level, "[" at `from`, or no value.
    bool longBracketAt(std::size_t from, std::size_t& level) const {
        if (from >= line.size() || line[from] != '[') {
            return false;
        }
        std::size_t scan = from + 1;
        while (scan < line.size() && line[scan] == '=') {
            ++scan;
        }
        if (scan >= line.size() || line[scan] != '[') {
            return false;
        }
        // For `[==[` at 0 the scan stops at 3, so the level is 3 - 0 - 1 = 2. On failure `level`
        // is left unwritten.
        level = scan - from - 1;
        return true;
    }

    // Scans from `at` to the closing bracket of the open level, or to the end of the line,
    // which leaves the state open for the next line.
    void finishLongBracket(std::size_t begin, TokenKind kind) {
        const std::size_t level = state.level;
        while (at < line.size()) {
            if (line[at] == ']') {
                std::size_t scan = at + 1;
                while (scan < line.size() && line[scan] == '=') {
                    ++scan;
                }
                if (scan < line.size() && line[scan] == ']' && scan - at - 1 == level) {
                    at = scan + 1;
                    state = {};
                    add(begin, kind);
                    return;
                }
                // Resumes at the character that stopped the scan, not after it, since that may be
                // the bracket that really closes. With level 2, `]=]==]` fails at 0, goes on at 2
                // and closes there.
                at = std::max(at + 1, scan);
                continue;
            }
            ++at;
        }
        add(begin, kind);
    }

    // Expects `at` just past the opening quote, or at 0 on a continued line. The state is cleared
    // first, so a string that lacks its closing quote ends with its line instead of colouring the
    // lines below.
    void finishQuotedString(std::size_t begin, char quote) {
        state = {};
        while (at < line.size()) {
            const char c = line[at];
            if (c == '\\') {
                if (at + 1 >= line.size()) {
                    // A backslash before the line end continues the string on the next line.
                    ++at;
                    state = {LuaLineState::Mode::quotedString, static_cast<unsigned char>(quote)};
                    break;
                }
                // Skips the escaped character as well, so `\"` does not end the string and the
                // second backslash of `\\` does not begin another escape.
                at += 2;
                continue;
            }
            ++at;
            if (c == quote) {
                break;
            }
        }
        add(begin, TokenKind::string);
    }

    // Deliberately loose: digits, dots and exponents are taken in any order, so `1.2.3` is one
    // number token.
    void scanNumber(std::size_t begin) {
        const bool hex = line[at] == '0' && at + 1 < line.size() && (line[at + 1] == 'x' || line[at + 1] == 'X');
        if (hex) {
            at += 2;
        }
        // In hexadecimal `e` is a digit, so the exponent letter is `p`: `0xE+1` splits at the
        // plus, while `0x1p+1` stays whole.
        const char exponentLower = hex ? 'p' : 'e';
        while (at < line.size()) {
            const char c = line[at];
            const char lower = static_cast<char>(c | 0x20);
            if (lower == exponentLower) {
                ++at;
                if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
                    ++at;
                }
            } else if ((hex ? isHexDigit(c) : isDigit(c)) || c == '.') {
                ++at;
            } else {
                break;
            }
        }
        add(begin, TokenKind::number);
    }

    // Takes the longest run before looking it up, so `ending` is an identifier and not `end` with
    // a rest.
    void scanName(std::size_t begin) {
        while (at < line.size() && isNameChar(line[at])) {
            ++at;
        }
        const std::string_view name = line.substr(begin, at - begin);
        TokenKind kind = TokenKind::identifier;
        if (std::find(keywords.begin(), keywords.end(), name) != keywords.end()) {
            kind = TokenKind::keyword;
        } else if (std::find(builtIns.begin(), builtIns.end(), name) != builtIns.end()) {
            kind = TokenKind::builtIn;
        }
        add(begin, kind);
    }

    // The order of the tests matters: comments, long brackets and numbers such as `.5` begin with
    // characters that the punctuation table also holds, so they must be tried before it.
    void scanToken() {
        const std::size_t begin = at;
        const char c = line[at];
        std::size_t level = 0;
        if (isSpace(c)) {
            ++at;
        } else if (c == '-' && at + 1 < line.size() && line[at + 1] == '-') {
            at += 2;
            if (longBracketAt(at, level)) {
                // For `--[=[` the level is 1 and `at` goes from 2 to 5, the first byte of the
                // content. `begin` stays on the first dash, so the whole comment is one token.
                at += level + 2;
                state = {LuaLineState::Mode::longComment, level};
                finishLongBracket(begin, TokenKind::comment);
            } else {
                at = line.size();
                add(begin, TokenKind::comment);
            }
        } else if (longBracketAt(at, level)) {
            at += level + 2;
            state = {LuaLineState::Mode::longString, level};
            finishLongBracket(begin, TokenKind::string);
        } else if (c == '"' || c == '\'') {
            ++at;
            finishQuotedString(begin, c);
        } else if (isDigit(c) || (c == '.' && at + 1 < line.size() && isDigit(line[at + 1]))) {
            scanNumber(begin);
        } else if (isNameStart(c)) {
            scanName(begin);
        } else {
            for (std::string_view symbol : punctuation) {
                // An empty entry in the table would match here without moving `at`, and scan()
                // would never end.
                if (line.substr(at, symbol.size()) == symbol) {
                    at += symbol.size();
                    add(begin, TokenKind::punctuation);
                    return;
                }
            }
            // Anything else (a non-ASCII letter, a stray character) is plain text, taken whole
            // with the continuation bytes of its UTF-8 sequence.
            ++at;
            while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) {
                ++at;
            }
            add(begin, TokenKind::text);
        }
    }

    std::string_view line;
    LuaLineState state;
    // Next unread byte. It never passes line.size(), which keeps the substr() calls within range.
    std::size_t at = 0;
    std::vector<Token> tokens;
};

}

// Nothing is remembered between calls: the caller passes each line's endState to the next, and
// must tokenize a line again when its start state changes, even if its text did not.
LuaLine tokenizeLuaLine(std::string_view line, LuaLineState startState) { return LineScanner(line, startState).scan(); }

}
