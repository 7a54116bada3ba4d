#include "engine/asset/AssetText.h"

namespace emberlume {

nlohmann::ordered_json parseAssetText(std::istream& stream) {
    return nlohmann::ordered_json::parse(stream, nullptr, true, false);
}

nlohmann::ordered_json parseAssetText(const char* text, unsigned long length) {
    return nlohmann::ordered_json::parse(text, text + length, nullptr, true, false);
}

std::string dumpAssetText(const nlohmann::ordered_json& document, int indentation) {
    return document.dump(indentation, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
}

}
