/*
 * Compares the editor camera with the matrices glm computes for the same input, which makes glm
 * the reference for its conventions. The first tests drive the camera through its setters and its
 * default state. The later ones build it from camera settings, as a perspective camera for 3D
 * effects or an orthographic one for 2D effects, and also check some matrix elements against
 * numbers worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "editor/rendering/Camera.h"

using emberlume::CameraSettings;
using lumeditor::rendering::Camera;

namespace {

// Allows for rounding in double arithmetic. Values that are merely stored are compared exactly
// instead.
constexpr double tolerance = 1e-12;

// glm matrices are indexed by column first, so m[3][2] is the z translation.
void expectMatrixNear(const glm::dmat4& actual, const glm::dmat4& expected) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance) << "m[" << column << "][" << row << "]";
        }
    }
}

void expectVectorNear(const glm::dvec3& actual, const glm::dvec3& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
    }
}

// Angles are in degrees here, while the camera's own perspective call takes radians.
CameraSettings settings(glm::dvec3 position, double zoom, double fov, double pitch, double yaw, double roll) {
    CameraSettings s;
    s.position = position;
    s.zoom = zoom;
    s.fieldOfView = fov;
    s.pitch = pitch;
    s.yaw = yaw;
    s.roll = roll;
    return s;
}

// The settings' view direction built with glm's own rotations: yaw about +Y, then pitch
// about +X, applied to -Z.
glm::dvec3 glmForward(double pitchDegrees, double yawDegrees) {
    // The rightmost factor acts first, so the direction is pitched and then turned. Swapping the
    // factors would change the result once both angles are non-zero. A yaw of 90 turns -Z into -X.
    glm::dmat4 rotation = glm::rotate(glm::dmat4(1.0), glm::radians(yawDegrees), glm::dvec3(0, 1, 0)) *
                          glm::rotate(glm::dmat4(1.0), glm::radians(pitchDegrees), glm::dvec3(1, 0, 0));
    // With w = 0 the vector is a direction, which translation can't affect.
    return glm::dvec3(rotation * glm::dvec4(0, 0, -1, 0));
}

}

TEST(Camera, ProjectionsEqualTheGlmMatrices) {
    struct Row {
        std::string name;
        bool perspective;
        double a, b, c, d, n, f; // fov, aspect, -, - or left, right, bottom, top
    };
    const std::vector<Row> rows{
        {"perspective 60 degrees, wide", true, glm::radians(60.0), 16.0 / 9.0, 0, 0, 0.01, 100.0},
        {"perspective 90 degrees, tall", true, glm::radians(90.0), 0.5, 0, 0, 0.5, 20.0},
        {"perspective narrow", true, glm::radians(5.0), 1.0, 0, 0, 1.0, 1000.0},
        {"orthographic symmetric", false, -2.0, 2.0, -1.0, 1.0, 0.01, 1.0},
        {"orthographic off-centre", false, -1.0, 3.0, 0.5, 2.5, -5.0, 7.0},
        {"orthographic unit", false, -1.0, 1.0, -1.0, 1.0, -1.0, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera;
        if (row.perspective) {
            camera.perspective(row.a, row.b, row.n, row.f);
            expectMatrixNear(camera.projectionMatrix(), glm::perspective(row.a, row.b, row.n, row.f));
            EXPECT_EQ(camera.fieldOfView(), row.a);
            EXPECT_EQ(camera.aspectRatio(), row.b);
            EXPECT_EQ(camera.left(), -1.0); // orthographic extents are left alone
        } else {
            camera.orthographic(row.a, row.b, row.c, row.d, row.n, row.f);
            expectMatrixNear(camera.projectionMatrix(), glm::ortho(row.a, row.b, row.c, row.d, row.n, row.f));
            EXPECT_EQ(camera.right(), row.b);
            EXPECT_EQ(camera.top(), row.d);
            // Switching to an orthographic projection leaves no field of view behind.
            EXPECT_EQ(camera.fieldOfView(), 0.0);
        }
        EXPECT_EQ(camera.nearPlane(), row.n);
        EXPECT_EQ(camera.farPlane(), row.f);
    }
}

TEST(Camera, ViewMatricesEqualGlmLookAt) {
    struct Row {
        std::string name;
        glm::dvec3 position, target, up;
    };
    // The last row is nearly parallel to its up vector, but the offset of 0.001 keeps glm::lookAt
    // well defined.
    const std::vector<Row> rows{
        {"along -Z", {0, 0, 1}, {0, 0, 0}, {0, 1, 0}},
        {"oblique", {3, -2, 5}, {-1, 4, 0.5}, {0, 1, 0}},
        {"tilted up vector", {1, 1, 1}, {0, 0, 0}, {0.3, 1, -0.2}},
        {"looking down almost vertically", {0, 10, 0.001}, {0, 0, 0}, {0, 1, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera;
        camera.lookAt(row.position, row.target, row.up);
        expectMatrixNear(camera.viewMatrix(), glm::lookAt(row.position, row.target, row.up));

        // Setting the vectors one by one has to end in the same view as a single call. In three
        // rows the target is the origin, where the default eye is, so eye and target coincide
        // until the position is set. The final view must not be spoiled by that state.
        Camera stepwise;
        stepwise.up(row.up);
        stepwise.target(row.target);
        stepwise.position(row.position);
        expectMatrixNear(stepwise.viewMatrix(), camera.viewMatrix());
        expectVectorNear(stepwise.position(), row.position);
        expectVectorNear(stepwise.target(), row.target);
        expectVectorNear(stepwise.up(), row.up);
    }
}

TEST(Camera, DefaultIsTheUnitOrthographicViewAlongMinusZ) {
    Camera camera;
    // With near -1 and far 1 the z scale is -2 / (1 - -1) = -1 and the offset is 0, so the
    // projection merely flips z.
    expectMatrixNear(camera.projectionMatrix(), glm::dmat4(1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, -1.0, 0, 0, 0, 0, 1.0));
    expectMatrixNear(camera.viewMatrix(), glm::dmat4(1.0));
    expectVectorNear(camera.target(), {0, 0, -1});
    EXPECT_EQ(camera.nearPlane(), -1.0);
    EXPECT_EQ(camera.farPlane(), 1.0);
    EXPECT_EQ(camera.fieldOfView(), 0.0);
    EXPECT_EQ(camera.aspectRatio(), 0.0);
}

TEST(Camera, ThreeDimensionalCameraFromSettings) {
    struct Row {
        std::string name;
        CameraSettings settings;
        double aspect;
    };
    const std::vector<Row> rows{
        {"defaults", settings({0, 0, 1}, 1, 60, 0, 0, 0), 16.0 / 9.0},
        {"yaw turns towards -X", settings({0, 0, 0}, 1, 45, 0, 90, 0), 1.0},
        {"pitch looks up", settings({1, 2, 3}, 1, 70, 30, 0, 0), 1.5},
        {"yaw and pitch", settings({-4, 1, 2}, 3, 30, -20, 135, 0), 0.75},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Camera camera(row.settings, row.aspect, true);
        // The target lies one unit in front of the eye.
        glm::dvec3 target = row.settings.position + glmForward(row.settings.pitch, row.settings.yaw);
        expectMatrixNear(camera.projectionMatrix(),
                         glm::perspective(glm::radians(row.settings.fieldOfView), row.aspect, 0.01, 100.0));
        expectMatrixNear(camera.viewMatrix(), glm::lookAt(row.settings.position, target, glm::dvec3(0, 1, 0)));
        expectVectorNear(camera.target(), target);
        // For near 0.01 and far 100 these are -(100.01 / 99.99) and -(2 * 100 * 0.01 / 99.99),
        // independent of field of view and aspect ratio.
        EXPECT_NEAR(camera.projectionMatrix()[2][2], -1.0002000200020003, tolerance);
        EXPECT_NEAR(camera.projectionMatrix()[3][2], -0.020002000200020003, tolerance);
        EXPECT_EQ(camera.left(), 0.0);
        EXPECT_EQ(camera.top(), 0.0);

        // Roll has no effect on a camera built from settings. Exact equality is right, since the
        // remaining input is the same.
        CameraSettings rolled = row.settings;
        rolled.roll = 40.0;
        Camera rolledCamera(rolled, row.aspect, true);
        EXPECT_EQ(rolledCamera.viewMatrix(), camera.viewMatrix());
        EXPECT_EQ(rolledCamera.projectionMatrix(), camera.projectionMatrix());
    }
    Camera straight(settings({0, 0, 1}, 1, 60, 0, 0, 0), 1.0, true);
    expectMatrixNear(straight.viewMatrix(), glm::translate(glm::dmat4(1.0), glm::dvec3(0, 0, -1)));
}

TEST(Camera, TwoDimensionalCameraFromSettings) {
    struct Row {
        std::string name;
        double zoom, aspect;
        double halfWidth, halfHeight;
        glm::dvec3 position;
    };
    // Zoom is half the longer side of the frame. Zoom 2 with aspect 2 gives a half width of 2 and
    // a half height of 2 / 2 = 1, with aspect 0.5 a half width of 2 * 0.5 = 1 and a half height of
    // 2.
    const std::vector<Row> rows{
        {"wide frame", 2.0, 2.0, 2.0, 1.0, {0, 0, 5}},
        {"tall frame", 2.0, 0.5, 1.0, 2.0, {0, 0, 1}},
        {"square frame", 1.5, 1.0, 1.5, 1.5, {3, -2, 9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The field of view and the three angles are set on purpose: a 2D camera has to ignore
        // them.
        Camera camera(settings(row.position, row.zoom, 60, 10, 20, 30), row.aspect, false);
        EXPECT_EQ(camera.left(), -row.halfWidth);
        EXPECT_EQ(camera.right(), row.halfWidth);
        EXPECT_EQ(camera.bottom(), -row.halfHeight);
        EXPECT_EQ(camera.top(), row.halfHeight);
        EXPECT_EQ(camera.fieldOfView(), 0.0);
        EXPECT_EQ(camera.aspectRatio(), 0.0);
        expectMatrixNear(camera.projectionMatrix(),
                         glm::ortho(-row.halfWidth, row.halfWidth, -row.halfHeight, row.halfHeight, 0.01,
                                    Camera::farPlane2d));
        EXPECT_NEAR(camera.projectionMatrix()[2][2], -2.0 / (Camera::farPlane2d - 0.01), tolerance);
        EXPECT_NEAR(camera.projectionMatrix()[3][2], -(Camera::farPlane2d + 0.01) / (Camera::farPlane2d - 0.01),
                    tolerance);
        // The eye is at z = 1 whatever the position says, here 5, 1 and 9. Just x and y are taken
        // over.
        expectMatrixNear(camera.viewMatrix(),
                         glm::translate(glm::dmat4(1.0), glm::dvec3(-row.position.x, -row.position.y, -1.0)));
        // The effect plane z = 0 lies just inside the far plane, not on the clipping boundary.
        glm::dvec4 clip = camera.projectionMatrix() * camera.viewMatrix() * glm::dvec4(row.position.x, row.position.y, 0, 1);
        // The plane is at distance 1 from the eye, so these two bounds confine farPlane2d to
        // roughly 1.00005 to 1.005. A far plane of exactly 1 would give a depth of 1 and fail.
        EXPECT_LT(clip.z / clip.w, 1.0 - 1e-4);
        EXPECT_GT(clip.z / clip.w, 0.99);
    }
}
