/*
 * Adds the two cone properties to what LightSource already provides: their defaults, their share
 * of the animation inputs, and their JSON keys, which stand beside the base light's keys in one
 * flat object.
 */
#include "engine/effect/SpotLightSource.h"

#include <nlohmann/json.hpp>

namespace emberlume {

namespace {

// The constructor and the reader share these defaults, so a file without the key gives the same
// angle, 45.0, as a newly built light.
AnimatedProperty<double> defaultSpotAngle() { return AnimatedProperty<double>(45.0); }
AnimatedProperty<double> defaultSpotAngleAttenuation() { return AnimatedProperty<double>(1.0); }

}

SpotLightSource::SpotLightSource() : SpotLightSource(id_t(), id_t()) {}

SpotLightSource::SpotLightSource(id_t id, id_t parentId)
    : LightSource(id, parentId),
      spotAngleProperty(defaultSpotAngle()),
      spotAngleAttenuationProperty(defaultSpotAngleAttenuation()) {}

void SpotLightSource::applyInputs(const ComputeGraph::InputValues& inputValues) {
    LightSource::applyInputs(inputValues);
    spotAngleProperty.input(inputValues);
    spotAngleAttenuationProperty.input(inputValues);
}

void to_json(nlohmann::ordered_json& j, const SpotLightSource& light) {
    writeLightSourceKind(j, light);
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    own["spot_angle"] = light.spotAngle();
    own["spot_angle_attenuation"] = light.spotAngleAttenuation();
    // update() adds the cone keys and leaves the keys that writeLightSourceKind wrote in place, so
    // it has to run after that call.
    j.update(own);
}

void from_json(const nlohmann::ordered_json& j, SpotLightSource& light) {
    readLightSourceBase(j, light);
    light.spotAngle() = j.value("spot_angle", defaultSpotAngle());
    light.spotAngleAttenuation() = j.value("spot_angle_attenuation", defaultSpotAngleAttenuation());
}

}
