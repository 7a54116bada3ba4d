#pragma once

#include <glm/glm.hpp>
#include <gtest/gtest.h>

namespace emberlume::test {

// Each RGBA component of a read-back pixel within `tolerance` of the expected byte.
inline void expectNear(const glm::ivec4& actual, const glm::ivec4& expected, int tolerance) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
    }
}

}
