/*
 * Converts a named effect input to and from JSON, parsing both members into a temporary before
 * assigning it to the target.
 */
#include "engine/effect/EffectInput.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const EffectInput& input) {
    j = nlohmann::ordered_json::object();
    j["name"] = input.name();
    j["value"] = input.value();
}

void from_json(const nlohmann::ordered_json& j, EffectInput& input) {
    EffectInput result(j.value("name", std::string()), j.value("value", VariantValue()));
    input = std::move(result);
}

}
