/*
 * Checks that a camera gives a usable view even when it looks along its own up vector. There the
 * cross product that normally yields the sideways axis is zero, and normalizing it would fill the
 * matrix with NaN. An ordinary view runs through the same checks for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/rendering/Camera.h"

namespace {

using lumeditor::rendering::Camera;

// Tested first, so that a NaN is reported as such and not as a long list of failed comparisons.
bool finite(const glm::dmat4& m) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r])) {
                return false;
            }
        }
    }
    return true;
}

TEST(CameraLookAt, LookingAlongTheUpVectorStillGivesAnOrthonormalView) {
    struct Row {
        const char* name;
        glm::dvec3 eye;
        glm::dvec3 target;
        glm::dvec3 up;
    };
    const Row rows[] = {
        {"straight down", {0.0, 5.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
        {"straight up", {1.0, -2.0, 3.0}, {1.0, 4.0, 3.0}, {0.0, 1.0, 0.0}},
        {"along -Z with up -Z", {0.0, 0.0, 1.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, -1.0}},
        {"ordinary view", {0.0, 1.0, 5.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera;
        camera.lookAt(row.eye, row.target, row.up);
        const auto& view = camera.viewMatrix();
        ASSERT_TRUE(finite(view));
        glm::dmat3 rotation(view);
        // A matrix with orthonormal rows times its transpose is the identity.
        glm::dmat3 identity = rotation * glm::transpose(rotation);
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR(identity[c][r], c == r ? 1.0 : 0.0, 1e-12);
            }
        }
        // The target lies straight ahead: on the view axis, in front of the eye.
        glm::dvec4 target = view * glm::dvec4(row.target, 1.0);
        EXPECT_NEAR(target.x, 0.0, 1e-12);
        EXPECT_NEAR(target.y, 0.0, 1e-12);
        // Looking from height 5 at the origin gives z = -5.
        EXPECT_NEAR(target.z, -glm::length(row.target - row.eye), 1e-12);
    }
}

}
