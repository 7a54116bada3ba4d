#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumeditor::codeeditor {

enum class TokenKind : std::uint8_t {
    text,
    keyword,
    builtIn,
    identifier,
    number,
    string,
    comment,
    punctuation,
};

// Byte range of one token in its line.
struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    TokenKind kind = TokenKind::text;

    bool operator==(const Token&) const = default;
};

// What a line leaves open for the next one: a long string or long comment of a bracket level
// ([==[ has level 2), or a quoted string whose line ended in a backslash.
struct LuaLineState {
    enum class Mode : std::uint8_t { code, longString, longComment, quotedString };

    Mode mode = Mode::code;
    // Bracket level of a long string or comment; the quote character of a quoted string.
    std::size_t level = 0;

    bool operator==(const LuaLineState&) const = default;
};

struct LuaLine {
    std::vector<Token> tokens;
    LuaLineState endState;
};

// Splits one line of Lua into coloured tokens, starting in the state the previous line left,
// so that a line is coloured without looking at any other. Whitespace is not a token.
LuaLine tokenizeLuaLine(std::string_view line, LuaLineState startState);

}
