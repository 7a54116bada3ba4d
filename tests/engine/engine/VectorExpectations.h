/*
 * Overloads compare 2, 3 and 4 component vectors through EXPECT_NEAR, which does not stop the
 * test, so one call reports each component that is off.
 */
#pragma once

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "tests/engine/common/GlmPrint.h"

// Component-wise expectations on double vectors; a failure names the component and prints
// the whole vector.
namespace emberlume::test {

// An absolute bound, not a relative one: near 1e6 neighbouring doubles lie about 1e-10 apart, so
// there it demands exact equality and callers need a larger eps.
inline constexpr double tolerance = 1e-12;

inline void expectNear(const glm::dvec2& actual, const glm::dvec2& expected, double eps = tolerance) {
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(actual[k], expected[k], eps) << "component " << k << " of " << ::testing::PrintToString(actual);
    }
}

inline void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, double eps = tolerance) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(actual[k], expected[k], eps) << "component " << k << " of " << ::testing::PrintToString(actual);
    }
}

inline void expectNear(const glm::dvec4& actual, const glm::dvec4& expected, double eps = tolerance) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(actual[k], expected[k], eps) << "component " << k << " of " << ::testing::PrintToString(actual);
    }
}

}
