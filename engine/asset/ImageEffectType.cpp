/*
 * Writes an image effect type as a JSON object and reads it back into a local value that is moved
 * into the target last.
 */
#include "engine/asset/ImageEffectType.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const ImageEffectType& type) {
    j = nlohmann::ordered_json::object();
    j["name"] = type.name;
    j["category"] = type.category;
    j["code"] = type.code;
    j["parameters"] = type.parameters;
}

void from_json(const nlohmann::ordered_json& j, ImageEffectType& type) {
    ImageEffectType result;
    result.name = j.at("name").get<std::string>();
    result.category = j.value("category", std::string());
    result.code = j.value("code", std::string());
    // A missing key keeps the list empty, but a present one must hold an array: null throws.
    auto parameters = j.find("parameters");
    if (parameters != j.end()) {
        result.parameters = parameters->get<std::vector<VariantParameter>>();
    }
    type = std::move(result);
}

}
