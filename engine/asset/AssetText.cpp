#include "engine/asset/AssetText.h"

#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/common/DeserializationException.h"

namespace emberlume {

namespace {

// Reads JSON without building anything and notes whether the text broke the grammar before
// its end: the library's parser keeps its nesting on a heap stack, so this never recurses.
class SyntaxProbe final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        // Running out of text is what a cut-off prefix of valid JSON does.
        brokenBeforeEnd = std::string_view(error.what()).find("unexpected end of input") == std::string_view::npos;
        return false;
    }

    bool brokenBeforeEnd = false;
};

// Whether the text up to its end could begin a JSON value.
bool startsAsJson(const char* text, unsigned long length) {
    SyntaxProbe probe;
    nlohmann::ordered_json::sax_parse(text, text + length, &probe, nlohmann::detail::input_format_t::json, true);
    return !probe.brokenBeforeEnd;
}

// Counts the brackets outside strings. On valid JSON that is the nesting depth the parser
// will build. Text that is no JSON up to the deep bracket (random bytes hold brackets too) is
// left to the parser, which refuses it with the syntax error that says what it is.
void checkNestingDepth(const char* text, unsigned long length) {
    std::size_t depth = 0;
    bool inString = false;
    for (unsigned long offset = 0; offset < length; ++offset) {
        char character = text[offset];
        if (inString) {
            if (character == '\\') {
                ++offset;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            if (++depth > maxAssetTextDepth) {
                if (!startsAsJson(text, offset + 1)) {
                    return;
                }
                throw DeserializationException("Asset text nests " + std::to_string(depth) +
                                               " levels deep at byte " + std::to_string(offset) +
                                               ", deeper than the limit of " + std::to_string(maxAssetTextDepth));
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
}

}

nlohmann::ordered_json parseAssetText(std::istream& stream) {
    std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    return parseAssetText(text.data(), text.size());
}

nlohmann::ordered_json parseAssetText(const char* text, unsigned long length) {
    checkNestingDepth(text, length);
    return nlohmann::ordered_json::parse(text, text + length, nullptr, true, false);
}

std::string dumpAssetText(const nlohmann::ordered_json& document, int indentation) {
    return document.dump(indentation, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

}
