/*
 * Converts point lights to and from JSON through the helpers for light sources.
 */
#include "engine/effect/PointLightSource.h"

#include <nlohmann/json.hpp>

namespace emberlume {

void to_json(nlohmann::ordered_json& j, const PointLightSource& light) { writeLightSourceKind(j, light); }

void from_json(const nlohmann::ordered_json& j, PointLightSource& light) { readLightSourceBase(j, light); }

}
