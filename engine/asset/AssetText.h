#pragma once

#include <cstddef>
#include <istream>
#include <string>

#include <nlohmann/json.hpp>

namespace emberlume {

// The text side of effect and material files, shared by both.

// No effect or material file nests arrays and objects deeper than a few dozen levels; deeper
// text is refused before parsing, because copying, comparing and printing JSON values recurse
// once per level and would run out of stack on a hostile file.
constexpr std::size_t maxAssetTextDepth = 64;

// Exactly one JSON value: comments and anything but white space after it are the library's
// parse errors. Text nesting deeper than maxAssetTextDepth raises DeserializationException
// naming the depth, the limit and the byte offset. The stream is read from its current
// position to its end.
nlohmann::ordered_json parseAssetText(std::istream& stream);
nlohmann::ordered_json parseAssetText(const char* text, unsigned long length);

// Each level indented by `indentation` blanks, or one line for a negative indentation;
// non-ASCII characters unescaped, invalid UTF-8 an error of the library.
std::string dumpAssetText(const nlohmann::ordered_json& document, int indentation);

// Runs `function`, turning the JSON library's errors, and only those, into `Exception`
// with the library's message; the engine's own errors pass unchanged.
template <typename Exception, typename Function>
auto rethrowJsonErrorsAs(Function&& function) {
    try {
        return function();
    } catch (const nlohmann::detail::exception& error) {
        throw Exception(error.what());
    }
}

}
