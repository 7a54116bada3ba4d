#pragma once

#include <cmath>

#include <glm/glm.hpp>

// The steps shared by the one-point and the batched noise field directions, so both take the
// very same operations: gradients by central differences of the fractal noise, and in 3D the
// curl-like direction made of two of them.
namespace emberlume::curlnoise {

// Half the distance between the two samples of a central difference.
inline constexpr double epsilon = 1e-4;
// The second gradient of 3D curl noise is taken this far away, so the two are unrelated.
inline constexpr double secondGradientOffset = 1000.0;

inline double centralDifference(double above, double below) { return (above - below) / epsilon * 0.5; }

// Zero for a zero (or non-finite) vector instead of NaN, so a flat stretch of noise does not
// poison the particle.
inline glm::dvec3 normalizeOrZero(const glm::dvec3& v) {
    const double length = glm::length(v);
    if (!(length > 0.0) || !std::isfinite(length)) {
        return glm::dvec3(0.0);
    }
    return v / length;
}

// The normalised cross product of the two normalised gradients.
inline glm::dvec3 curl(const glm::dvec3& first, const glm::dvec3& second) {
    return normalizeOrZero(glm::cross(normalizeOrZero(first), normalizeOrZero(second)));
}

}
