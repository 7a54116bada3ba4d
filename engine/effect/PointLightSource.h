#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/LightSource.h"

namespace emberlume {

// Lights the scene from its position in every direction, falling off with distance.
class PointLightSource final : public LightSource {
public:
    PointLightSource() = default;
    PointLightSource(id_t id, id_t parentId) : LightSource(id, parentId) {}

    LightSourceType lightSourceType() const override { return LightSourceType::point; }

protected:
    Node* cloneImpl() const override { return new PointLightSource(*this); }
};

// The light keys, then "light_source_type" "point".
void to_json(nlohmann::ordered_json& j, const PointLightSource& light);
// "id" is required; the light is replaced by a fresh one before the other keys are read.
void from_json(const nlohmann::ordered_json& j, PointLightSource& light);

}
