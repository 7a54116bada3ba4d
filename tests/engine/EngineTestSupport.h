#pragma once

#include <initializer_list>
#include <utility>

#include <glm/glm.hpp>

#include "engine/common/Curve.h"
#include "engine/computegraph/AnimatedProperty.h"

namespace emberlume::test {

// An animated property through the given (position, value) keyframes, linearly
// interpolated into its cache.
template <typename T>
AnimatedProperty<T> keyframed(std::initializer_list<std::pair<double, T>> points) {
    Curve<T> curve;
    for (const auto& [position, value] : points) {
        curve.addPoint(position, value);
    }
    AnimatedProperty<T> property;
    property.keyframes(curve);
    return property;
}

}
