#pragma once

#include <string>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include "engine/common/CurveJson.h"
#include "engine/computegraph/AnimatedProperty.h"

namespace lumeditor::assets {

// The effect files of Emberlume 1.6 store animated values as bare curves, where the current
// layout stores whole animated properties. Sets the property's keyframe curve from the curve
// under `key` of `object`; a missing key gives a linear curve without points. The property's
// compute graph, operation and target stay; its result is recalculated. `object` must be a
// JSON object (the JSON library's type error otherwise); a failed read changes nothing.
template <typename T>
void fromJsonCurve(emberlume::AnimatedProperty<T>& property, const nlohmann::ordered_json& object,
                   const std::string& key) {
    if (!object.is_object()) {
        throw nlohmann::ordered_json::type_error::create(
            306, std::string("cannot use value() with ") + object.type_name(), &object);
    }
    emberlume::Curve<T> curve;
    auto found = object.find(key);
    if (found != object.end()) {
        curve = found->template get<emberlume::Curve<T>>();
    }
    property.keyframes(curve);
}

// Earlier layouts stored directions in world orientation; the current model applies the
// node's rotation to them. Replaces every keyframe value v at position t by the rotation that
// takes the node's rotation at t back out of v (inverse(R(rotation at t)) * R(v), read back
// as Euler angles), keeps the positions and the interpolation, and resets the control values
// to zero. The rotation is sampled from its result curve without interpolation.
void applyInverseRotation(emberlume::AnimatedProperty<glm::dvec3>& property,
                          const emberlume::AnimatedProperty<glm::dvec3>& rotation);

}
