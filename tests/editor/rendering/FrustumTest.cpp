/*
 * Checks the signed distances of Plane and how Frustum sorts spheres, points and boxes into
 * inside, intersecting and outside. Planes face inwards, so a positive distance means the inner
 * side. The camera tests place shapes a tiny step to either side of a boundary, because derived
 * planes carry rounding errors. Exact contact is tested separately on a cube whose planes need no
 * rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editor/rendering/Camera.h"
#include "editor/rendering/Frustum.h"
#include "editor/rendering/Plane.h"

using lumeditor::rendering::Camera;
using lumeditor::rendering::Frustum;
using lumeditor::rendering::Plane;

namespace {

// A camera at the origin looking along -Z with a 90 degree field of view and aspect 1: the
// side planes are x = +-z and y = +-z, near at z = -1, far at z = -10.
Camera rightAngleCamera() {
    // At 90 degrees the half extent equals the depth, so at z = -5 the view spans -5 to 5 in x and
    // y, which makes the expected results easy to work out by hand.
    Camera camera;
    camera.perspective(M_PI / 2.0, 1.0, 1.0, 10.0);
    camera.lookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    return camera;
}

// Far larger than double rounding at these coordinates, yet far smaller than the shapes, so adding
// or subtracting it picks a definite side of a boundary.
constexpr double epsilon = 1e-9;

}

TEST(Plane, ConstructionAndDistance) {
    struct Row {
        std::string name;
        Plane plane;
        glm::dvec3 point;
        double distance;
    };
    // The distance is dot(normal, point) + d. Three points a, b, c give a normal along (c - b) x
    // (a - b), so swapping two of them flips the sign. Building from a normal and a point
    // normalises, while a normal and d are taken as they are: 2 * 3 + 1 = 7.
    const std::vector<Row> rows{
        {"three points wind to +Y", Plane({1, 0, 0}, {0, 0, 0}, {0, 0, 1}), {5, 3, -2}, 3.0},
        {"three points offset", Plane({1, 2, 0}, {0, 2, 0}, {0, 2, 1}), {0, 0, 0}, -2.0},
        {"normal and point normalises", Plane(glm::dvec3(0, 0, 4), glm::dvec3(0, 0, 1)), {7, 7, 3}, 2.0},
        {"normal and distance kept as given", Plane(glm::dvec3(0, 2, 0), 1.0), {0, 3, 0}, 7.0},
        {"normal of length 2 doubles distances", Plane(glm::dvec3(2, 0, 0), 0.0), {1.5, 0, 0}, 3.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.plane.distance(row.point), row.distance, 1e-12);
    }
    Plane unnormalised(glm::dvec3(0, 2, 0), 1.0);
    EXPECT_EQ(unnormalised.normal(), glm::dvec3(0, 2, 0));
    EXPECT_EQ(unnormalised.d(), 1.0);
}

TEST(Frustum, PlanesOfACameraPointInwards) {
    Frustum frustum(rightAngleCamera());
    const glm::dvec3 inside(0.1, -0.2, -5.0);
    // The order must match the index order of Frustum::planes(). Each point lies beyond its own
    // plane but inside the other five, so two swapped planes would be noticed.
    const std::vector<std::pair<std::string, glm::dvec3>> outsideEach{
        {"top", {0, 6, -5}}, {"bottom", {0, -6, -5}}, {"left", {-6, 0, -5}},
        {"right", {6, 0, -5}}, {"near", {0, 0, -0.5}}, {"far", {0, 0, -11}}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(outsideEach[i].first);
        EXPECT_GT(frustum.planes()[i].distance(inside), 0.0);
        EXPECT_LT(frustum.planes()[i].distance(outsideEach[i].second), 0.0);
        // Unit normals matter because sphere radii are compared directly with plane distances.
        EXPECT_NEAR(glm::length(frustum.planes()[i].normal()), 1.0, 1e-12);
    }
}

TEST(Frustum, ClassifiesSpheresPointsAndBoxesAtThePlanes) {
    Frustum frustum(rightAngleCamera());
    // For example, (4, 0, -5) lies one unit short of x = 5 at that depth, so its distance to the
    // right plane is 0.7071, while (-8, 0, -5) lies 3 * 0.7071 beyond the left one.
    const double s = std::sqrt(0.5); // distance to a side plane per unit off the diagonal
    struct Row {
        std::string name;
        glm::dvec3 centre;
        double radius;
        int expected;
    };
    const std::vector<Row> spheres{
        {"well inside", {0, 0, -5}, 1.0, Frustum::inside},
        {"reaching just past the right plane", {4, 0, -5}, s * 1.0 + epsilon, Frustum::intersecting},
        {"just clear of the right plane", {4, 0, -5}, s * 1.0 - epsilon, Frustum::inside},
        {"across the near plane", {0, 0, -1.5}, 1.0, Frustum::intersecting},
        {"behind the camera", {0, 0, 3}, 1.0, Frustum::outside},
        {"beyond the far plane by more than its radius", {0, 0, -12}, 1.9, Frustum::outside},
        {"beyond the far plane, reaching in", {0, 0, -12}, 2.0 + epsilon, Frustum::intersecting},
        {"left of the left plane", {-8, 0, -5}, s * 3.0 - epsilon, Frustum::outside},
        {"above the top plane, reaching in", {0, 8, -5}, s * 3.0 + epsilon, Frustum::intersecting},
    };
    for (const auto& row : spheres) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(frustum.test(row.centre, row.radius), row.expected);
    }
    // Reuses Row, but testPoint takes just the centre, so the radius column has no effect here.
    const std::vector<Row> points{
        {"inside", {0.5, 0.5, -2}, 0, Frustum::inside},
        {"just inside the far plane", {0, 0, -10 + epsilon}, 0, Frustum::inside},
        {"just beyond the far plane", {0, 0, -10 - epsilon}, 0, Frustum::outside},
        {"just inside the left plane", {-3 + epsilon, 0, -3}, 0, Frustum::inside},
        {"just outside the left plane", {-3 - epsilon, 0, -3}, 0, Frustum::outside},
        {"just inside the near plane", {0, 0, -1 - epsilon}, 0, Frustum::inside},
    };
    for (const auto& row : points) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(frustum.testPoint(row.centre), row.expected);
    }
    struct BoxRow {
        std::string name;
        glm::dvec3 minimum, maximum;
        int expected;
    };
    // The enclosing box has its eight corners outside the frustum and must still count as
    // intersecting, so testing whether corners lie inside would not be enough.
    const std::vector<BoxRow> boxes{
        {"inside", {-1, -1, -6}, {1, 1, -4}, Frustum::inside},
        {"across the far plane", {-1, -1, -11}, {1, 1, -9}, Frustum::intersecting},
        {"one corner touching the right plane", {3, -1, -4}, {4, 1, -3}, Frustum::intersecting},
        {"just off the right plane", {4 + epsilon, -1, -4}, {5, 1, -4 + epsilon / 2}, Frustum::outside},
        {"behind the camera", {-1, -1, 1}, {1, 1, 2}, Frustum::outside},
        {"enclosing the whole frustum", {-20, -20, -20}, {20, 20, 20}, Frustum::intersecting},
    };
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(frustum.testBox(row.minimum, row.maximum), row.expected);
    }
}

TEST(Frustum, AnOutsidePlaneDecidesBeforeLaterPlanesAreRead) {
    // Later planes hold NaN; an answer of "outside" from the first plane must not look at them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // This constructor stores its values without normalising, so the NaN reaches the distance
    // calculation unchanged.
    Plane nanPlane(glm::dvec3(nan, nan, nan), nan);
    Frustum frustum({Plane(glm::dvec3(0, 1, 0), 0.0), nanPlane, nanPlane, nanPlane, nanPlane, nanPlane});
    // The distance to the first plane is -5, beyond the radius of 1, which settles the answer.
    EXPECT_EQ(frustum.test({0, -5, 0}, 1.0), Frustum::outside);
    // Here the first plane is cleared by 5, so the NaN planes do get read. Comparisons with NaN
    // are false, so the sphere is neither rejected nor confirmed as fully inside.
    EXPECT_EQ(frustum.test({0, 5, 0}, 1.0), Frustum::intersecting);
}

TEST(Frustum, ExactlyOnAPlaneCountsAsIntersecting) {
    // The cube [-1, 1]^3 with exact axis planes, so distances of 0 are exact.
    Frustum cube({Plane(glm::dvec3(0, -1, 0), 1.0), Plane(glm::dvec3(0, 1, 0), 1.0), Plane(glm::dvec3(1, 0, 0), 1.0),
                  Plane(glm::dvec3(-1, 0, 0), 1.0), Plane(glm::dvec3(0, 0, -1), 1.0), Plane(glm::dvec3(0, 0, 1), 1.0)});
    struct Row {
        std::string name;
        glm::dvec3 point;
        double radius;
        int expected;
    };
    // Contact from either side counts as intersecting: a distance of 0.5 or -0.5 with radius 0.5.
    // The coordinates are exact in binary, so no tolerance is needed.
    const std::vector<Row> rows{
        {"point on a face", {1, 0, 0}, 0.0, Frustum::intersecting},
        {"point on a corner", {-1, -1, 1}, 0.0, Frustum::intersecting},
        {"point at the centre", {0, 0, 0}, 0.0, Frustum::inside},
        {"sphere touching a face from inside", {0.5, 0, 0}, 0.5, Frustum::intersecting},
        {"sphere touching a face from outside", {1.5, 0, 0}, 0.5, Frustum::intersecting},
        {"sphere clear outside", {1.5, 0, 0}, 0.25, Frustum::outside},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cube.test(row.point, row.radius), row.expected);
    }
    EXPECT_EQ(cube.testBox({-1, -1, -1}, {1, 1, 1}), Frustum::intersecting);
    EXPECT_EQ(cube.testBox({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}), Frustum::inside);
    // The two boxes share the single corner (1, 1, 1); moving the near side to x = 1.5 in the next
    // check separates them.
    EXPECT_EQ(cube.testBox({1, 1, 1}, {2, 2, 2}), Frustum::intersecting);
    EXPECT_EQ(cube.testBox({1.5, 1, 1}, {2, 2, 2}), Frustum::outside);
}
