/*
 * Stores a directional light entirely through the shared light source helpers, adding no keys
 * here.
 */
#include "engine/effect/DirectionalLightSource.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const DirectionalLightSource& light) { writeLightSourceKind(j, light); }

void from_json(const nlohmann::ordered_json& j, DirectionalLightSource& light) { readLightSourceBase(j, light); }

}
