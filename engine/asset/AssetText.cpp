#include "engine/asset/AssetText.h"

#include <iterator>
#include <string>

#include "engine/common/DeserializationException.h"

namespace emberlume {

namespace {

// Counts the brackets outside strings. On valid JSON that is the nesting depth the parser
// will build; on invalid JSON the parser refuses the text anyway, so the count only has to
// bound what it would build before it stops.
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
