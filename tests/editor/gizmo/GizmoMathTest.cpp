/*
 * Checks the geometry helpers behind a gizmo against values worked out by hand: projection to
 * pixels and back to rays, nearest points on axes and planes, signed angles, snapping, matrix
 * edits and distances to segments. The projection tests share one viewport and two cameras, while
 * the others use plain vectors and matrices. Inputs without a meaningful answer must yield an
 * empty optional, except in snapping, where an unusable step returns the value unchanged.
 */
#include "editor/gizmo/GizmoMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace lumeditor::gizmo {
namespace {

// The viewport starts at (100, 50), not at zero, so code that forgets the offset fails. Its centre
// is (500, 350) and its far corner (900, 650).
const Viewport viewport{{100.0, 50.0}, {800.0, 600.0}};

// A camera at (0, 0, 10) looking at the origin with a vertical field of view of 60 degrees:
// at the origin's depth half the viewport's height (300 pixels) spans 10 * tan(30) units.
glm::dmat4 perspectiveCamera() {
    return glm::perspective(glm::radians(60.0), 800.0 / 600.0, 0.1, 100.0) *
           glm::lookAt(glm::dvec3(0.0, 0.0, 10.0), glm::dvec3(0.0), glm::dvec3(0.0, 1.0, 0.0));
}

glm::dmat4 orthographicCamera() {
    // Eight by six units fill 800 by 600 pixels, which gives 100 pixels per unit at any depth.
    return glm::ortho(-4.0, 4.0, -3.0, 3.0, -10.0, 10.0);
}

TEST(GizmoMath, WorldAndScreenMeetBothWays) {
    // About 51.96 pixels per unit at the origin's depth. World y points up and screen y down, so
    // the point (1, 1, 0) lands near (551.96, 298.04).
    const double unitPixels = 300.0 / (10.0 * std::tan(glm::radians(30.0)));
    struct Row {
        std::string name;
        glm::dmat4 camera;
        glm::dvec3 point;
        glm::dvec2 pixel;
    };
    const std::vector<Row> rows = {
        {"perspective centre", perspectiveCamera(), {0.0, 0.0, 0.0}, {500.0, 350.0}},
        {"perspective right and up", perspectiveCamera(), {1.0, 1.0, 0.0}, {500.0 + unitPixels, 350.0 - unitPixels}},
        {"orthographic corner", orthographicCamera(), {4.0, -3.0, 0.0}, {900.0, 650.0}},
        {"orthographic ignores depth", orthographicCamera(), {-2.0, 1.5, 5.0}, {300.0, 200.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<glm::dvec2> pixel = worldToScreen(row.point, row.camera, viewport);
        ASSERT_TRUE(pixel);
        EXPECT_NEAR(pixel->x, row.pixel.x, 1e-9);
        EXPECT_NEAR(pixel->y, row.pixel.y, 1e-9);
        // The ray is built from the expected pixel, not the computed one, so matching errors in
        // the two directions cannot cancel out.
        const std::optional<Ray> ray = screenRay(row.pixel, row.camera, viewport);
        ASSERT_TRUE(ray);
        // The ray passes through the point.
        const glm::dvec3 toPoint = row.point - ray->origin;
        // The cross product vanishes when the point lies on the ray's line, but it would also do
        // so behind the origin. The dot product below rules that out.
        EXPECT_NEAR(glm::length(glm::cross(toPoint, ray->direction)), 0.0, 1e-9);
        EXPECT_GT(glm::dot(toPoint, ray->direction), 0.0);
    }
}

TEST(GizmoMath, PointsBehindTheCameraAndEmptyViewportsHaveNoPixel) {
    // At z = 12 the point is two units behind the eye, where w is -2 and dividing by it would
    // still give a pixel, the viewport's centre. At the eye itself w is 0 and there is nothing to
    // divide by.
    EXPECT_FALSE(worldToScreen({0.0, 0.0, 12.0}, perspectiveCamera(), viewport));
    EXPECT_FALSE(worldToScreen({0.0, 0.0, 10.0}, perspectiveCamera(), viewport)) << "at the eye itself";
    EXPECT_FALSE(worldToScreen({0.0, 0.0, 0.0}, perspectiveCamera(), Viewport{{0.0, 0.0}, {0.0, 600.0}}));
    EXPECT_FALSE(screenRay({10.0, 10.0}, perspectiveCamera(), Viewport{{0.0, 0.0}, {800.0, 0.0}}));
    EXPECT_FALSE(screenRay({10.0, 10.0}, glm::dmat4(0.0), viewport)) << "a singular camera";
}

TEST(GizmoMath, ClosestPointsOnAxesAndPlanes) {
    // The ray runs straight down z at x = 2, y = 1, so the nearest point on the x axis is (2, 0,
    // 0).
    const Ray down{{2.0, 1.0, 5.0}, {0.0, 0.0, -1.0}};
    const std::optional<double> onX = closestAxisParameter(down, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
    ASSERT_TRUE(onX);
    EXPECT_DOUBLE_EQ(*onX, 2.0);
    // The parameter is measured from the axis's own origin: 2 - (-1) = 3.
    const std::optional<double> shifted = closestAxisParameter(down, {-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
    ASSERT_TRUE(shifted);
    EXPECT_DOUBLE_EQ(*shifted, 3.0);
    // All points of a parallel axis are equally near, so there is no single parameter to return.
    EXPECT_FALSE(closestAxisParameter(down, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0})) << "parallel";

    // The plane z = -1 is met 6 units along the ray, at 5 - 6 = -1. The plane z = 9 further down
    // would need a distance of -4, which a ray does not reach.
    const std::optional<glm::dvec3> hit = rayPlaneIntersection(down, {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, glm::dvec3(2.0, 1.0, -1.0));
    EXPECT_FALSE(rayPlaneIntersection(down, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0})) << "parallel";
    EXPECT_FALSE(rayPlaneIntersection(down, {0.0, 0.0, 9.0}, {0.0, 0.0, 1.0})) << "behind the ray";
}

TEST(GizmoMath, SignedAnglesInThePlaneOfTheAxis) {
    struct Row {
        std::string name;
        glm::dvec3 from;
        glm::dvec3 to;
        glm::dvec3 axis;
        std::optional<double> degrees;
    };
    // Both vectors are first flattened into the plane across the axis: (1, 0, 5) and (0, 2, -3)
    // become (1, 0) and (0, 2), a quarter turn whatever their lengths. A vector with nothing left
    // after that has no angle.
    const std::vector<Row> rows = {
        {"quarter turn", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 90.0},
        {"clockwise", {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, -90.0},
        {"out-of-plane parts ignored", {1, 0, 5}, {0, 2, -3}, {0, 0, 1}, 90.0},
        {"seen from the other side", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -90.0},
        {"half turn", {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, 180.0},
        {"along the axis", {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, std::nullopt},
        {"zero vector", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<double> angle = signedAngle(row.from, row.to, row.axis);
        ASSERT_EQ(angle.has_value(), row.degrees.has_value());
        if (angle) {
            EXPECT_NEAR(glm::degrees(*angle), *row.degrees, 1e-9);
        }
    }
}

TEST(GizmoMath, SnappingRoundsToWholeSteps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double value;
        double step;
        double expected;
    };
    // 0.74 / 0.5 is 1.48 and rounds to one step, 0.76 / 0.5 is 1.52 and rounds to two. Steps that
    // are zero, negative, NaN or infinite leave the value as it was.
    const std::vector<Row> rows = {
        {0.74, 0.5, 0.5}, {0.76, 0.5, 1.0}, {-0.26, 0.5, -0.5}, {37.0, 15.0, 30.0},
        {0.74, 0.0, 0.74}, {0.74, -1.0, 0.74}, {0.74, nan, 0.74}, {0.74, std::numeric_limits<double>::infinity(), 0.74},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.value) + " by " + std::to_string(row.step));
        EXPECT_DOUBLE_EQ(snapped(row.value, row.step), row.expected);
    }
}

TEST(GizmoMath, RotationKeepsThePlaceAndScalingStaysOnTheObjectsAxes) {
    glm::dmat4 matrix = glm::translate(glm::dmat4(1.0), glm::dvec3(1.0, 2.0, 3.0));
    // After this turn the x column is (0, 1, 0) and the y column (-1, 0, 0), with the position
    // still (1, 2, 3).
    matrix = glm::rotate(matrix, glm::radians(90.0), glm::dvec3(0.0, 0.0, 1.0));

    const glm::dmat4 turned = rotatedAboutOrigin(matrix, {0.0, 0.0, 1.0}, glm::radians(90.0));
    // Column 3 holds the position and must match exactly, while the second quarter turn takes the
    // x column from (0, 1, 0) to (-1, 0, 0).
    EXPECT_EQ(turned[3], matrix[3]);
    EXPECT_NEAR(glm::distance(glm::dvec3(turned[0]), glm::dvec3(-1.0, 0.0, 0.0)), 0.0, 1e-12);

    // The object's own x axis points along world y: scaling x doubles that column only.
    const glm::dmat4 scaled = scaledAlongOwnAxes(matrix, {2.0, 1.0, 1.0});
    EXPECT_NEAR(glm::distance(glm::dvec3(scaled[0]), glm::dvec3(0.0, 2.0, 0.0)), 0.0, 1e-12);
    EXPECT_EQ(scaled[1], matrix[1]);
    EXPECT_EQ(scaled[2], matrix[2]);
    EXPECT_EQ(scaled[3], matrix[3]);

    EXPECT_TRUE(finite(matrix));
    // One bad element is enough to make the whole matrix count as not finite.
    matrix[2][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(finite(matrix));
}

TEST(GizmoMath, DistanceToSegments) {
    // The nearest point is first inside the segment, at (5, 0), then its end (10, 0), with offsets
    // 3 and 4 giving 5. The last segment has no length and is measured as a point, which must not
    // divide by zero.
    EXPECT_DOUBLE_EQ(distanceToSegment({5.0, 3.0}, {0.0, 0.0}, {10.0, 0.0}), 3.0);
    EXPECT_DOUBLE_EQ(distanceToSegment({13.0, 4.0}, {0.0, 0.0}, {10.0, 0.0}), 5.0);
    EXPECT_DOUBLE_EQ(distanceToSegment({3.0, 4.0}, {0.0, 0.0}, {0.0, 0.0}), 5.0);
}

}
}
