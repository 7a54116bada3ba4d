/*
 * Checks how the Lua tokenizer splits a line into coloured pieces and what state it hands on to
 * the next line. pieces() turns token offsets into pairs of text and kind that are compared as
 * whole lists, so a missing or extra token fails just as a wrong kind does. One test takes lines
 * that stand alone and must end in the default state; the other starts each line from the endState
 * of the one before, so its lines have to run in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/codeeditor/LuaTokenizer.h"

namespace lumeditor::codeeditor {
namespace {

using Mode = LuaLineState::Mode;

// The line's tokens as (text, kind) pairs.
std::vector<std::pair<std::string, TokenKind>> pieces(const std::string& line, LuaLineState state = {}) {
    std::vector<std::pair<std::string, TokenKind>> result;
    // The loop's range is bound directly to the tokens member, which keeps a result returned by
    // value alive until the loop ends. Reaching the tokens through a function that returns a
    // reference would not extend its life in the same way before C++23.
    for (const Token& token : tokenizeLuaLine(line, state).tokens) {
        // Offsets count bytes and end is exclusive: in "local x" the name x runs from 6 to 7, so
        // substr gets a length of 1.
        result.emplace_back(line.substr(token.begin, token.end - token.begin), token.kind);
    }
    return result;
}

TEST(LuaTokenizerTest, EveryTokenKindOfOneLine) {
    using K = TokenKind;
    struct Row {
        std::string name;
        std::string line;
        std::vector<std::pair<std::string, TokenKind>> expected;
    };
    // Blanks between tokens yield no token, while blanks inside strings and comments stay in the
    // piece. Context decides some kinds: "math" is built in, but "sin" after the dot is a plain
    // identifier. In the long string row the opener has two equals signs, so the "]]" after x does
    // not close it and the piece runs on to "]==]". The two bytes of the accented letter form one
    // text token.
    const std::vector<Row> rows = {
        {"keywords and names", "local x = nil",
         {{"local", K::keyword}, {"x", K::identifier}, {"=", K::punctuation}, {"nil", K::keyword}}},
        {"every keyword", "and break do else elseif end false for function goto if in local nil not or repeat return then true until while",
         {{"and", K::keyword}, {"break", K::keyword}, {"do", K::keyword}, {"else", K::keyword}, {"elseif", K::keyword},
          {"end", K::keyword}, {"false", K::keyword}, {"for", K::keyword}, {"function", K::keyword}, {"goto", K::keyword},
          {"if", K::keyword}, {"in", K::keyword}, {"local", K::keyword}, {"nil", K::keyword}, {"not", K::keyword},
          {"or", K::keyword}, {"repeat", K::keyword}, {"return", K::keyword}, {"then", K::keyword}, {"true", K::keyword},
          {"until", K::keyword}, {"while", K::keyword}}},
        {"library names", "math.sin(t) + print", {{"math", K::builtIn}, {".", K::punctuation}, {"sin", K::identifier},
                                                   {"(", K::punctuation}, {"t", K::identifier}, {")", K::punctuation},
                                                   {"+", K::punctuation}, {"print", K::builtIn}}},
        {"names that contain keywords", "endx _do do2", {{"endx", K::identifier}, {"_do", K::identifier}, {"do2", K::identifier}}},
        {"numbers", "1 3.5 .5 1e10 2E-3 0x1F 0xA.8p1 7.",
         {{"1", K::number}, {"3.5", K::number}, {".5", K::number}, {"1e10", K::number}, {"2E-3", K::number},
          {"0x1F", K::number}, {"0xA.8p1", K::number}, {"7.", K::number}}},
        {"quoted strings with escapes", R"(s = "a\"b" .. 'c\'d')",
         {{"s", K::identifier}, {"=", K::punctuation}, {R"("a\"b")", K::string}, {"..", K::punctuation}, {R"('c\'d')", K::string}}},
        {"unfinished string ends with the line", "x = 'open", {{"x", K::identifier}, {"=", K::punctuation}, {"'open", K::string}}},
        {"line comment", "x -- note [[ not long", {{"x", K::identifier}, {"-- note [[ not long", K::comment}}},
        {"long string on one line", "a = [==[x]]y]==] b",
         {{"a", K::identifier}, {"=", K::punctuation}, {"[==[x]]y]==]", K::string}, {"b", K::identifier}}},
        {"long comment on one line", "--[[ c ]] return", {{"--[[ c ]]", K::comment}, {"return", K::keyword}}},
        {"index is not a long string", "a[b[1]]", {{"a", K::identifier}, {"[", K::punctuation}, {"b", K::identifier},
                                                    {"[", K::punctuation}, {"1", K::number}, {"]", K::punctuation},
                                                    {"]", K::punctuation}}},
        {"operators longest first", "a...b//c~=d<=e>>f::g",
         {{"a", K::identifier}, {"...", K::punctuation}, {"b", K::identifier}, {"//", K::punctuation}, {"c", K::identifier},
          {"~=", K::punctuation}, {"d", K::identifier}, {"<=", K::punctuation}, {"e", K::identifier}, {">>", K::punctuation},
          {"f", K::identifier}, {"::", K::punctuation}, {"g", K::identifier}}},
        {"other characters are text", "x = \xC3\xA9 @", {{"x", K::identifier}, {"=", K::punctuation}, {"\xC3\xA9", K::text}, {"@", K::text}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pieces(row.line), row.expected);
        // No row may leave anything open for the next line. That includes the unfinished quoted
        // string, which without a backslash at its end stops with its line.
        EXPECT_EQ(tokenizeLuaLine(row.line, {}).endState, LuaLineState{});
    }
}

// Each line is coloured from the state the previous one left: multi-line strings and
// comments, with their bracket levels, and quoted strings continued by a backslash.
TEST(LuaTokenizerTest, LongBracketsAndCommentsCarryOverLines) {
    using K = TokenKind;
    struct Row {
        std::string name;
        std::vector<std::string> lines;
        // One token list per entry of lines, matched by index. A line without tokens still needs
        // its empty list.
        std::vector<std::vector<std::pair<std::string, TokenKind>>> expected;
        LuaLineState finalState;
    };
    // A long bracket closes only at its own level. The comment opened by "--[=[" has level 1, so
    // "]]" (level 0) and "]==]" (level 2) remain comment text until "]=]" arrives. Empty lines
    // give no tokens but pass the open state on, which is why "x = 1" after one is still a single
    // comment piece. In the quoted row the line itself ends in one backslash; the source doubles
    // it as an escape.
    const std::vector<Row> rows = {
        {"long string over three lines",
         {"s = [[first", "return end", "last]] .. x"},
         {{{"s", K::identifier}, {"=", K::punctuation}, {"[[first", K::string}},
          {{"return end", K::string}},
          {{"last]]", K::string}, {"..", K::punctuation}, {"x", K::identifier}}},
         {}},
        {"long comment with a level ignores other closers",
         {"--[=[ start", "]] ]==] still", "]=] return 1"},
         {{{"--[=[ start", K::comment}}, {{"]] ]==] still", K::comment}}, {{"]=]", K::comment}, {"return", K::keyword}, {"1", K::number}}},
         {}},
        {"unclosed long comment stays open",
         {"--[==[", "", "x = 1"},
         {{{"--[==[", K::comment}}, {}, {{"x = 1", K::comment}}},
         {Mode::longComment, 2}},
        {"empty long string lines",
         {"x = [[", "", "]]"},
         {{{"x", K::identifier}, {"=", K::punctuation}, {"[[", K::string}}, {}, {{"]]", K::string}}},
         {}},
        {"quoted string continued by a backslash",
         {"s = 'one\\", "two' .. t"},
         {{{"s", K::identifier}, {"=", K::punctuation}, {"'one\\", K::string}}, {{"two'", K::string}, {"..", K::punctuation}, {"t", K::identifier}}},
         {}},
        {"a comment opener inside a long string is text of the string",
         {"x = [[ --[[", "]] y"},
         {{{"x", K::identifier}, {"=", K::punctuation}, {"[[ --[[", K::string}}, {{"]]", K::string}, {"y", K::identifier}}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LuaLineState state;
        for (std::size_t index = 0; index < row.lines.size(); ++index) {
            SCOPED_TRACE(index);
            // The line is tokenized twice from the same state, here for its pieces and below for
            // its endState. The state may be overwritten only after this comparison, or the line
            // would be read as if it followed itself.
            EXPECT_EQ(pieces(row.lines[index], state), row.expected[index]);
            state = tokenizeLuaLine(row.lines[index], state).endState;
        }
        // Mode and level are both part of the state: the comment left open by "--[==[" must end as
        // a long comment of level 2, the level its closer will need.
        EXPECT_EQ(state, row.finalState);
    }
}

}
}
