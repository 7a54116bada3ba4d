#pragma once

#include <cmath>

#include <glm/glm.hpp>

namespace emberlume {

// Whether dividing by this vector length gives a direction. A zero length (also that of a
// non-zero vector whose squared length underflows, below about 1e-162), one so small that its
// reciprocal overflows, and an infinite or NaN length give none: dividing by them gives inf
// or NaN, which would stay in the particle for good.
inline bool isDirectionLength(double length) {
    const double reciprocal = 1.0 / length;
    return std::isfinite(reciprocal) && reciprocal != 0.0;
}

// The unit vector along `v`, or the zero vector when `v` has no direction.
template <glm::length_t L>
glm::vec<L, double> unitOrZero(const glm::vec<L, double>& v) {
    const double length = glm::length(v);
    return isDirectionLength(length) ? v * (1.0 / length) : glm::vec<L, double>(0.0);
}

}
