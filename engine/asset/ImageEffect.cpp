/*
 * Builds image effects from explicit values or from a catalogue type, and converts them to and
 * from JSON.
 */
#include "engine/asset/ImageEffect.h"

#include <nlohmann/json.hpp>

#include "engine/common/BoundedJsonArray.h"

namespace emberlume {

ImageEffect::ImageEffect(const std::string& type, const std::vector<VariantParameter::Value>& parameters, bool visible)
    : typeName(type), values(parameters), isVisible(visible) {}

// The defaults are copied in the type's parameter order, which matters because values are matched
// to parameters by position alone.
ImageEffect::ImageEffect(const ImageEffectType& type) : typeName(type.name) {
    values.reserve(type.parameters.size());
    for (const auto& parameter : type.parameters) {
        values.push_back(parameter.def());
    }
}

void to_json(nlohmann::ordered_json& j, const ImageEffect& effect) {
    j = nlohmann::ordered_json::object();
    j["type"] = effect.type();
    j["parameters"] = effect.parameters();
    j["visible"] = effect.visible();
}

void from_json(const nlohmann::ordered_json& j, ImageEffect& effect) {
    // Also rejects a `j` that is no object, since value() throws then.
    bool visible = j.value("visible", true);
    auto found = j.find("parameters");
    // The limit of 64 is applied to the JSON array before any parameter value is built from it.
    auto parameters = found == j.end() ? std::vector<VariantParameter::Value>()
                                       : requireBoundedArray(*found, "parameters", ImageEffect::maxStoredParameterCount)
                                             .get<std::vector<VariantParameter::Value>>();
    auto type = j.at("type").get<std::string>();
    effect = ImageEffect(type, parameters, visible);
}

}
