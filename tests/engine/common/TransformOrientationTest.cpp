/*
 * Checks how orientation reads rotation angles from a transform whose scale may have flattened one
 * or more axes to zero. The cases go from no lost axis, where the result must equal rotation(),
 * through one, to two or three. Results are compared as rotation matrices where different angles
 * may describe the same turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/common/Transform.h"
#include "engine/common/TransformOrientation.h"

namespace emberlume {
namespace {

bool isFinite(const glm::dvec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The matrix that the rotation in degrees builds, without position or scale.
glm::dmat3 turnOf(const glm::dvec3& rotation) {
    // With zero position and unit scale, the upper-left 3 x 3 part is the pure rotation.
    return glm::dmat3(Transform(glm::dvec3(0.0), rotation, glm::dvec3(1.0)).matrix());
}

void expectSameTurn(const glm::dvec3& actual, const glm::dvec3& expected) {
    const glm::dmat3 a = turnOf(actual);
    const glm::dmat3 e = turnOf(expected);
    for (int column = 0; column < 3; ++column) {
        EXPECT_LT(glm::length(a[column] - e[column]), 1e-9) << "column " << column;
    }
}

const glm::dvec3 rotations[] = {{0.0, 0.0, 0.0}, {30.0, 20.0, 40.0}, {-120.0, 75.0, -60.0}, {170.0, -10.0, 89.0}};

// memcmp asks for the same bits, which is stricter than ==: it tells -0.0 from 0.0. A scale of
// 1e-12 still counts as a kept axis, and the mirrored flag must have no effect.
TEST(TransformOrientation, TransformsThatKeepEveryAxisReadBackExactlyAsRotationDoes) {
    const glm::dvec3 scales[] = {{1.0, 1.0, 1.0}, {2.0, 3.0, 0.5}, {-2.0, 3.0, 0.5}, {1e-12, 1.0, 1e-12}};
    for (const glm::dvec3& rotation : rotations) {
        for (const glm::dvec3& scale : scales) {
            const Transform t(glm::dvec3(1.5, -2.0, 3.0), rotation, scale);
            ASSERT_TRUE(keepsEveryAxis(t));
            for (bool mirrored : {false, true}) {
                const glm::dvec3 read = orientation(t, mirrored);
                const glm::dvec3 expected = t.rotation();
                EXPECT_EQ(std::memcmp(&read, &expected, sizeof(read)), 0);
            }
        }
    }
}

// Two remaining axes fix the line of the third but not its sign, which the mirrored flag supplies.
// It is true in the rows where a remaining scale is negative.
TEST(TransformOrientation, OneLostAxisGivesTheTurnOfATinyScale) {
    struct Row {
        std::string name;
        glm::dvec3 scale;
        bool mirrored;
    };
    const std::vector<Row> rows = {
        {"x lost", {0.0, 2.0, 0.5}, false},
        {"y lost", {2.0, 0.0, 0.5}, false},
        {"z lost", {2.0, 3.0, 0.0}, false},
        {"y lost, x mirrored", {-2.0, 0.0, 0.5}, true},
        {"x lost, z mirrored", {0.0, 2.0, -0.5}, true},
    };
    for (const glm::dvec3& rotation : rotations) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            glm::dvec3 tinyScale = row.scale;
            for (int axis = 0; axis < 3; ++axis) {
                // The reference transform replaces the zero by 1e-12, so the lost axis has a
                // direction again and rotation() can be used on it.
                tinyScale[axis] = tinyScale[axis] == 0.0 ? 1e-12 : tinyScale[axis];
            }
            const Transform flat(glm::dvec3(0.0), rotation, row.scale);
            const Transform tiny(glm::dvec3(0.0), rotation, tinyScale);
            ASSERT_FALSE(keepsEveryAxis(flat));
            const glm::dvec3 read = orientation(flat, row.mirrored);
            ASSERT_TRUE(isFinite(read));
            expectSameTurn(read, tiny.rotation());
        }
    }
}

TEST(TransformOrientation, TwoOrThreeLostAxesGiveAFiniteTurnThatKeepsTheAxisLeft) {
    struct Row {
        std::string name;
        glm::dvec3 scale;
        // Index of the matrix column that survives, or -1 when the scale is zero throughout and
        // the result must be zero angles.
        int kept;
    };
    const std::vector<Row> rows = {
        {"x kept", {2.0, 0.0, 0.0}, 0},
        {"y kept", {0.0, -3.0, 0.0}, 1},
        {"z kept", {0.0, 0.0, 0.5}, 2},
        {"nothing kept", {0.0, 0.0, 0.0}, -1},
    };
    for (const glm::dvec3& rotation : rotations) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const Transform flat(glm::dvec3(0.0), rotation, row.scale);
            const glm::dvec3 read = orientation(flat, false);
            ASSERT_TRUE(isFinite(read));
            if (row.kept < 0) {
                EXPECT_EQ(read, glm::dvec3(0.0));
                continue;
            }
            // The direction comes from the scaled matrix, so a scale of -3 flips it, and the
            // returned turn has to follow the flipped axis. The turn around that axis is left
            // open.
            const glm::dvec3 axis = glm::normalize(glm::dvec3(flat.matrix()[row.kept]));
            EXPECT_LT(glm::length(turnOf(read)[row.kept] - axis), 1e-9);
        }
    }
    // Unturned, the turn completed around the kept axis is none at all.
    EXPECT_LT(glm::length(orientation(Transform(glm::dvec3(0.0), glm::dvec3(0.0), {0.0, 4.0, 0.0}), false)), 1e-12);
}

}
}
