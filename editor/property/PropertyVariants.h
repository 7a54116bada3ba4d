#pragma once

#include <cstdint>
#include <variant>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/common/Curve.h"
#include "engine/computegraph/AnimatedProperty.h"
#include "engine/computegraph/StaticProperty.h"

namespace lumeditor::property {

// A complete copy of an animated property of any of its value types. The alternative index
// tells the value type (0 double to 3 dvec4), which the graph and curve editors turn into a
// graph value type and a component count.
using AnimatedPropertyVariant =
    std::variant<emberlume::AnimatedProperty<double>, emberlume::AnimatedProperty<glm::dvec2>,
                 emberlume::AnimatedProperty<glm::dvec3>, emberlume::AnimatedProperty<glm::dvec4>>;

// A complete copy of a static property of any of its value types (0 double to 3 dvec4, then
// 4 int64 and 5 bool).
using StaticPropertyVariant =
    std::variant<emberlume::StaticProperty<double>, emberlume::StaticProperty<glm::dvec2>,
                 emberlume::StaticProperty<glm::dvec3>, emberlume::StaticProperty<glm::dvec4>,
                 emberlume::StaticProperty<std::int64_t>, emberlume::StaticProperty<bool>>;

// A complete keyframe curve of an animated property, alternatives in the order of
// `AnimatedPropertyVariant`.
using KeyframeCurveVariant = std::variant<emberlume::Curve<double>, emberlume::Curve<glm::dvec2>,
                                          emberlume::Curve<glm::dvec3>, emberlume::Curve<glm::dvec4>>;

}
