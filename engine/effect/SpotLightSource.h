#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/LightSource.h"

namespace emberlume {

// A point light limited to a cone: the spot angle is the cone's full opening in degrees, the
// spot angle attenuation shapes the fall-off from the axis towards the edge.
class SpotLightSource final : public LightSource {
public:
    SpotLightSource();
    SpotLightSource(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    LightSourceType lightSourceType() const override { return LightSourceType::spot; }

    AnimatedProperty<double>& spotAngle() { return spotAngleProperty; }
    const AnimatedProperty<double>& spotAngle() const { return spotAngleProperty; }
    AnimatedProperty<double>& spotAngleAttenuation() { return spotAngleAttenuationProperty; }
    const AnimatedProperty<double>& spotAngleAttenuation() const { return spotAngleAttenuationProperty; }

protected:
    Node* cloneImpl() const override { return new SpotLightSource(*this); }

private:
    AnimatedProperty<double> spotAngleProperty;
    AnimatedProperty<double> spotAngleAttenuationProperty;
};

// The light keys, then "light_source_type" "spot", "spot_angle" and "spot_angle_attenuation".
void to_json(nlohmann::ordered_json& j, const SpotLightSource& light);
// "id" is required; the light is replaced by a fresh one before the other keys are read.
void from_json(const nlohmann::ordered_json& j, SpotLightSource& light);

}
