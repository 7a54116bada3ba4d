/*
 * Holds the catalogue's types in a vector, finds them by linear search and converts the list to
 * and from JSON.
 */
#include "engine/asset/ImageEffectCollection.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace emberlume {

ImageEffectCollection::ImageEffectCollection(const std::vector<ImageEffectType>& types) : types(types) {}

// The pointer refers into this collection's own vector, so it is valid only until the collection
// is assigned to or destroyed.
const ImageEffectType* ImageEffectCollection::effectType(const std::string& name) const {
    auto found = std::find_if(types.begin(), types.end(), [&name](const auto& type) { return type.name == name; });
    return found == types.end() ? nullptr : &*found;
}

void to_json(nlohmann::ordered_json& j, const ImageEffectCollection& collection) {
    j = nlohmann::ordered_json::object();
    j["effects"] = collection.effectTypes();
}

void from_json(const nlohmann::ordered_json& j, ImageEffectCollection& collection) {
    auto types = j.value("effects", std::vector<ImageEffectType>());
    collection = ImageEffectCollection(types);
}

}
