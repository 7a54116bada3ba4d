#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/effect/LightSource.h"

namespace emberlume {

// Lights the scene from one direction, the light's rotation, with no fall-off.
class DirectionalLightSource final : public LightSource {
public:
    DirectionalLightSource() = default;
    DirectionalLightSource(id_t id, id_t parentId) : LightSource(id, parentId) {}

    LightSourceType lightSourceType() const override { return LightSourceType::directional; }

protected:
    Node* cloneImpl() const override { return new DirectionalLightSource(*this); }
};

// The light keys, then "light_source_type" "directional".
void to_json(nlohmann::ordered_json& j, const DirectionalLightSource& light);
// "id" is required; the light is replaced by a fresh one before the other keys are read.
void from_json(const nlohmann::ordered_json& j, DirectionalLightSource& light);

}
