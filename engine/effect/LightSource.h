#pragma once

#include <cstdint>

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/computegraph/AnimatedProperty.h"
#include "engine/effect/Node.h"

namespace emberlume {

// The renderer passes these numbers to its shaders as the light type.
enum class LightSourceType : std::int32_t {
    directional = 0,
    point = 1,
    spot = 2,
};

void to_json(nlohmann::ordered_json& j, const LightSourceType& type);
void from_json(const nlohmann::ordered_json& j, LightSourceType& type);

// What every light has: colour times intensity is its radiance, and the attenuation is the
// exponent of the fall-off with distance for point and spot lights.
class LightSource : public Node {
public:
    LightSource();
    LightSource(id_t id, id_t parentId);

    void applyInputs(const ComputeGraph::InputValues& inputValues) override;
    virtual LightSourceType lightSourceType() const = 0;

    AnimatedProperty<double>& attenuation() { return attenuationProperty; }
    const AnimatedProperty<double>& attenuation() const { return attenuationProperty; }
    AnimatedProperty<glm::dvec4>& color() { return colorProperty; }
    const AnimatedProperty<glm::dvec4>& color() const { return colorProperty; }
    AnimatedProperty<double>& intensity() { return intensityProperty; }
    const AnimatedProperty<double>& intensity() const { return intensityProperty; }

private:
    AnimatedProperty<double> attenuationProperty;
    AnimatedProperty<glm::dvec4> colorProperty;
    AnimatedProperty<double> intensityProperty;
};

// The Node keys, then "node_type", "attenuation", "color" and "intensity"; the kinds' writers
// follow with "light_source_type".
void to_json(nlohmann::ordered_json& j, const LightSource& light);
// The Node keys (not "id") and the three light properties, missing keys giving the defaults.
void from_json(const nlohmann::ordered_json& j, LightSource& light);

// The kinds' first steps: "id" is required; the light is replaced by a fresh one of its kind
// before the shared reader runs.
template <typename Kind>
void readLightSourceBase(const nlohmann::ordered_json& j, Kind& light) {
    id_t id = readRequiredNodeId(j);
    light = Kind(id, id_t());
    from_json(j, static_cast<LightSource&>(light));
}

// The shared light writer, then "light_source_type" with the kind's name.
void writeLightSourceKind(nlohmann::ordered_json& j, const LightSource& light);

}
