#pragma once

#include <bit>
#include <cstdint>

#include <glm/glm.hpp>

#include "tests/support/NumberLimits.h"

// The comparison that tells values at the edges of the arithmetic apart (inf and nan are in
// NumberLimits.h): tests that hold an optimised path to the exact results of the plain one.
namespace emberlume::test {

// Every component with the same bits, so that -0 differs from +0 and NaN equals itself.
inline bool sameBits(const glm::dvec3& a, const glm::dvec3& b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z);
}

}
