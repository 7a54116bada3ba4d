/*
 * Checks how Transform builds its matrix from position, rotation in degrees and scale, and how it
 * reads those parts back. Composition is compared with glm's Euler functions and with hand-worked
 * axes, and reading back is tried within the angle ranges, outside them, with mirrored or zero
 * scale and from a raw matrix. A shared table of regular cases serves several tests. The last
 * tests cover products and equality.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <gtest/gtest.h>

#include "tests/engine/common/GlmPrint.h"
#include "engine/common/Transform.h"

using emberlume::Transform;

namespace {

// Pi / 180 and its inverse, written out so that the class's own constants can be checked against
// them.
constexpr double toRadians = 0.017453292519943295;
constexpr double toDegrees = 57.29577951308232;

void expectNear(const glm::dvec3& actual, const glm::dvec3& expected, double tolerance) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "component " << k;
    }
}

void expectNear(const glm::dvec4& actual, const glm::dvec4& expected, double tolerance) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(actual[k], expected[k], tolerance) << "component " << k;
    }
}

// Compares column by column through the dvec4 overload, so a failure names both the column and the
// component.
void expectNear(const glm::dmat4& actual, const glm::dmat4& expected, double tolerance) {
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "column " << c);
        expectNear(actual[c], expected[c], tolerance);
    }
}

// glm's own composition: yaw about Y, then pitch about X, then roll about Z, i.e. Ry * Rx * Rz,
// where the rotation's x turns about Z, its y about Y and its z about X.
glm::dmat4 glmCompose(const glm::dvec3& position, const glm::dvec3& rotation, const glm::dvec3& scale) {
    glm::dmat4 rotate = glm::eulerAngleYXZ(rotation.y * toRadians, rotation.z * toRadians, rotation.x * toRadians);
    // The rightmost factor acts first on a column vector: scale, then rotate, then translate.
    return glm::translate(glm::dmat4(1.0), position) * rotate * glm::scale(glm::dmat4(1.0), scale);
}

struct TransformCase {
    const char* name;
    glm::dvec3 position;
    glm::dvec3 rotation;
    glm::dvec3 scale;
};

// Positive scales and angles inside the read-back ranges, so everything reads back.
const std::vector<TransformCase>& regularCases() {
    // Reading back gives a unique answer for x and y between -180 and 180 and z between -90 and
    // 90; "near the limits" stays half a degree inside each.
    static const std::vector<TransformCase> cases = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {"example", {1.5, -2.25, 3}, {10, 25, 40}, {2, 3, 0.5}},
        {"turn in the plane", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}},
        {"negative angles", {-4, 5, -6}, {-120, -45, -30}, {0.25, 4, 1}},
        {"near the limits", {1e3, -1e-3, 0}, {179.5, -179.5, 89.5}, {1, 1, 1}},
        {"every axis", {0.1, 0.2, 0.3}, {33, 66, -77}, {3, 2, 1}},
        {"large translation", {1e9, -1e9, 12345.678}, {5, 6, 7}, {10, 0.1, 7}},
    };
    return cases;
}

// ---------------------------------------------------------------------------------------------
// Composition

TEST(TransformTest, DefaultIsIdentity) {
    Transform t;
    EXPECT_EQ(t.matrix(), glm::dmat4(1.0));
    EXPECT_EQ(t.position(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(t.rotation(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(t.scale(), glm::dvec3(1, 1, 1));
}

TEST(TransformTest, AngleConversionConstants) {
    EXPECT_EQ(Transform::degreesToRadians, toRadians);
    EXPECT_EQ(Transform::radiansToDegrees, toDegrees);
}

// Fixed numbers guard against an error shared with glm's composition. For the first column, the x
// axis turned 10 degrees about Z is (0.984808, 0.173648, 0); the 40 degree turn about X makes its
// y 0.133022, the turn about Y leaves y alone, and the x scale 2 gives 0.266044. The tolerance is
// half a unit in the sixth decimal.
TEST(TransformTest, ExampleColumnsToSixDecimals) {
    Transform t({1.5, -2.25, 3}, {10, 25, 40}, {2, 3, 0.5});
    const glm::dmat4& m = t.matrix();
    expectNear(m[0], {1.879422, 0.266044, -0.630073, 0}, 5e-7);
    expectNear(m[1], {0.330444, 2.26322, 1.9413, 0}, 5e-7);
    expectNear(m[2], {0.161872, -0.321394, 0.347136, 0}, 5e-7);
    EXPECT_EQ(m[3], glm::dvec4(1.5, -2.25, 3, 1));
}

TEST(TransformTest, MatchesGlmEulerComposition) {
    for (const auto& row : regularCases()) {
        SCOPED_TRACE(row.name);
        Transform t(row.position, row.rotation, row.scale);
        expectNear(t.matrix(), glmCompose(row.position, row.rotation, row.scale), 1e-9);
        // Rotation and scale don't touch the last column, so the position has to match exactly.
        EXPECT_EQ(t.matrix()[3], glm::dvec4(row.position, 1.0));
    }
}

struct AxisCase {
    const char* name;
    glm::dvec3 rotation;
    glm::dvec4 input;
    glm::dvec4 output;
};

// The combined rows can tell the order. In "Z then Y", x first turns onto y, which the Y turn
// leaves alone; with Y first, x would go to -z and stay there.
TEST(TransformTest, RotationComponentsTurnAboutTheirAxesInOrder) {
    const std::vector<AxisCase> cases = {
        {"x turns about Z: x to y", {90, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"y turns about Y: z to x", {0, 90, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},
        {"y turns about Y: x to -z", {0, 90, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {"z turns about X: y to z", {0, 0, 90}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        // Z first, then X, then Y.
        {"Z then Y", {90, 90, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},
        {"Z then X", {90, 0, 90}, {1, 0, 0, 0}, {0, 0, 1, 0}},
        {"X then Y", {0, 90, 90}, {0, 1, 0, 0}, {1, 0, 0, 0}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Transform t({0, 0, 0}, row.rotation, {1, 1, 1});
        expectNear(t * row.input, row.output, 1e-15);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading back

TEST(TransformTest, ReadsBackItsArguments) {
    for (const auto& row : regularCases()) {
        SCOPED_TRACE(row.name);
        Transform t(row.position, row.rotation, row.scale);
        EXPECT_EQ(t.position(), row.position);
        expectNear(t.rotation(), row.rotation, 1e-9);
        // The tolerance grows with the length of the scale, since rounding errors grow with the
        // numbers.
        expectNear(t.scale(), row.scale, 1e-9 * glm::length(row.scale));
    }
}

TEST(TransformTest, RotationReadBackMatchesGlmExtraction) {
    for (const auto& row : regularCases()) {
        SCOPED_TRACE(row.name);
        Transform t(row.position, row.rotation, row.scale);
        // The matrix given to glm has no scale, so its entries hold only sines and cosines of the
        // angles.
        glm::dmat4 rotationOnly = glmCompose({0, 0, 0}, row.rotation, {1, 1, 1});
        double yaw = 0, pitch = 0, roll = 0;
        glm::extractEulerAngleYXZ(rotationOnly, yaw, pitch, roll);
        // glm returns radians as yaw about Y, pitch about X and roll about Z; they are put back in
        // the transform's order, where x turns about Z, y about Y and z about X.
        expectNear(t.rotation(), glm::dvec3(roll, yaw, pitch) * toDegrees, 1e-9);
    }
}

struct ReadBackCase {
    const char* name;
    glm::dvec3 rotation;
    glm::dvec3 scale;
    glm::dvec3 readRotation;
    glm::dvec3 readScale;
};

// Angles outside the ranges come back as an equal turn inside them. A z of 100 becomes 180 - 100 =
// 80, with x and y each moved by half a turn: 30 - 180 = -150 and 20 - 180 = -160. Whole turns
// drop out, so 200 reads as -160. A negative x scale reads as positive, and x goes from 10 to 170.
TEST(TransformTest, ReadsBackEquivalentAnglesOutsideTheRanges) {
    const std::vector<ReadBackCase> cases = {
        {"z past 90", {30, 20, 100}, {1, 1, 1}, {-150, -160, 80}, {1, 1, 1}},
        {"x past 180", {200, 0, 0}, {1, 1, 1}, {-160, 0, 0}, {1, 1, 1}},
        {"y past 180", {0, 270, 0}, {1, 1, 1}, {0, -90, 0}, {1, 1, 1}},
        {"full turn", {360, -360, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
        {"negative x scale", {10, 25, 40}, {-2, 3, 0.5}, {170, 25, 40}, {2, 3, 0.5}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Transform t({0, 0, 0}, row.rotation, row.scale);
        expectNear(t.rotation(), row.readRotation, 1e-9);
        expectNear(t.scale(), row.readScale, 1e-12);
        // With positive scales the read-back describes the same matrix; a mirroring scale has
        // no such description.
        if (row.scale == row.readScale) {
            expectNear(Transform({0, 0, 0}, t.rotation(), t.scale()).matrix(), t.matrix(), 1e-9);
        }
    }
}

// A zero scale leaves the x column without a direction, so the angles can't be recovered. The test
// fixes only that at least one is NaN; scale and position must still read correctly.
TEST(TransformTest, ZeroScaleGivesNaNRotation) {
    Transform t({1, 2, 3}, {10, 20, 30}, {0, 1, 1});
    glm::dvec3 rotation = t.rotation();
    EXPECT_TRUE(std::isnan(rotation.x) || std::isnan(rotation.y) || std::isnan(rotation.z));
    EXPECT_EQ(t.scale().x, 0.0);
    EXPECT_EQ(t.position(), glm::dvec3(1, 2, 3));
}

TEST(TransformTest, ReadsBackFromAnyMatrix) {
    glm::dmat4 m(1.0);
    m[0] = glm::dvec4(0, 3, 0, 0);   // x axis scaled by 3 and turned onto y
    m[1] = glm::dvec4(-2, 0, 0, 0);  // y axis scaled by 2 and turned onto -x
    m[2] = glm::dvec4(0, 0, 4, 0);
    m[3] = glm::dvec4(7, 8, 9, 1);
    Transform t(m);
    EXPECT_EQ(t.matrix(), m);
    EXPECT_EQ(t.position(), glm::dvec3(7, 8, 9));
    // Each scale is the length of a column, so the -2 in the second column reads as 2 and its sign
    // shows up in the rotation instead.
    EXPECT_EQ(t.scale(), glm::dvec3(3, 2, 4));
    expectNear(t.rotation(), {90, 0, 0}, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Products and equality

TEST(TransformTest, ProductAppliesTheRightOperandFirst) {
    Transform parent({1, 0, 0}, {0, 0, 0}, {2, 2, 2});
    Transform local({0, 0, 0}, {90, 0, 0}, {1, 1, 1});
    Transform world = parent * local;
    EXPECT_EQ(world.matrix(), parent.matrix() * local.matrix());
    // (1, 0, 0) turns onto y, doubles, then moves by the parent's translation.
    expectNear(world * glm::dvec4(1, 0, 0, 1), {1, 2, 0, 1}, 1e-15);
    // With the operands swapped, the point doubles to (2, 0, 0), moves to (3, 0, 0) and only then
    // turns onto y.
    expectNear((local * parent) * glm::dvec4(1, 0, 0, 1), {0, 3, 0, 1}, 1e-15);
    // Directions ignore the translation.
    expectNear(world * glm::dvec4(1, 0, 0, 0), {0, 2, 0, 0}, 1e-15);
}

TEST(TransformTest, ProductWithAVectorIsTheMatrixProduct) {
    for (const auto& row : regularCases()) {
        SCOPED_TRACE(row.name);
        Transform t(row.position, row.rotation, row.scale);
        const glm::dvec4 v(0.5, -1.5, 2, 1);
        // No tolerance: multiplying by the transform has to give the same result as multiplying by
        // its matrix.
        EXPECT_EQ(t * v, t.matrix() * v);
    }
}

TEST(TransformTest, EqualityIsExact) {
    Transform a({1, 2, 3}, {10, 20, 30}, {1, 2, 3});
    Transform b({1, 2, 3}, {10, 20, 30}, {1, 2, 3});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(Transform(a.matrix()) == a);

    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(testing::Message() << "element " << c << ", " << r);
            glm::dmat4 m = a.matrix();
            // The smallest possible step up in one element must already break equality, for each
            // of the 16 elements, including the bottom row.
            m[c][r] = std::nextafter(m[c][r], std::numeric_limits<double>::infinity());
            EXPECT_FALSE(Transform(m) == a);
            EXPECT_TRUE(Transform(m) != a);
        }
    }

    // Elements compare as doubles, so a NaN makes a transform unequal even to one built from the
    // same matrix, and != must agree.
    glm::dmat4 withNaN = a.matrix();
    withNaN[2][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Transform(withNaN) == Transform(withNaN));
    EXPECT_TRUE(Transform(withNaN) != Transform(withNaN));

    // -0.0 equals 0.0 as a number though its bits differ, so a bytewise comparison would fail
    // here.
    glm::dmat4 negativeZero(1.0);
    negativeZero[3][0] = -0.0;
    EXPECT_TRUE(Transform(negativeZero) == Transform());
}

}
