/*
 * Checks the calculations behind the scene overlays by calling them directly, without drawing:
 * keyframe timing of motion paths, clicks into the scene, arrow length and direction, grid lines,
 * gizmo indices and the snap setting. The tests are independent of each other and mostly run
 * through a table of rows whose name appears in a failure message. Conversions that have an
 * inverse are checked both ways, and empty, zero, infinite and undefined input has its own rows or
 * checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "editor/ui/scene/ForceFieldGeometry.h"
#include "editor/ui/scene/GizmoOverlay.h"
#include "editor/ui/scene/OverlayGeometry.h"
#include "engine/common/Transform.h"
#include "tests/support/MouseHarness.h"

namespace lumeditor::ui {
namespace {

using test::keyframePositions;

// Gives the keyframe at index i the value (i, i, i), which differs from the (7, 8, 0) that the
// test appends, so the new keyframe can be told from the old ones.
emberlume::Curve<glm::dvec3> indexedCurveAt(const std::vector<double>& positions) {
    emberlume::Curve<glm::dvec3> curve;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        curve.addPoint(positions[i], glm::dvec3(static_cast<double>(i)));
    }
    return curve;
}

// A failed ASSERT_EQ leaves only this helper, so the calling test carries on with its own checks;
// here it keeps the loop from reading past the shorter list.
void expectPositions(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << "keyframe " << i;
    }
}

TEST(MotionPathAppendTest, NewKeyframesFollowTheLastOneAndPressTheOthersAtTheEnd) {
    // For a last keyframe at 0.905, adding 0.1 gives 1.005, past the end. Pressing by 1/1.005
    // would move the others by only about 0.5 %, so the factor is 100/101 instead: the old
    // keyframe goes to about 0.896 and the new one takes 0.905.
    const double press = 100.0 / 101.0;
    struct Row {
        std::string name;
        std::vector<double> before;
        std::vector<double> after;
    };
    const std::vector<Row> rows = {
        {"an empty path starts at 0.1", {}, {0.1}},
        {"0.1 after the last", {0.0, 0.5}, {0.0, 0.5, 0.6}},
        {"a last keyframe at 1 presses by 1/1.1", {0.0, 0.5, 1.0}, {0.0, 0.5 / 1.1, 1.0 / 1.1, 1.0}},
        {"at 0.905 at least 1 % is pressed", {0.0, 0.905}, {0.0, 0.905 * press, 0.905}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::Curve<glm::dvec3> curve = indexedCurveAt(row.before);
        appendMotionPathKeyframe(curve, glm::dvec3(7.0, 8.0, 0.0));
        expectPositions(keyframePositions(curve), row.after);
        // Two control points belong to a keyframe, so both lists have to grow together when one is
        // appended.
        EXPECT_EQ(curve.controlPoints().size(), 2 * row.after.size());
        // The new keyframe is the latest one, also where it shares its place with an old one.
        EXPECT_EQ(curve.points().back().value, glm::dvec3(7.0, 8.0, 0.0));
        EXPECT_EQ(curve.cache().back(), glm::dvec3(7.0, 8.0, 0.0));
    }
}

// The distances 3 and 4 add up to 7, which puts the middle keyframe at 3/7. Coincident points have
// a total length of 0, where dividing by the total would give no number; their expected times are
// still 0 and 1.
TEST(ArcLengthPathTest, KeyframesAreTimedByDistanceAndLinear) {
    struct Row {
        std::string name;
        std::vector<glm::dvec3> points;
        std::vector<double> positions;
    };
    const std::vector<Row> rows = {
        {"none", {}, {}},
        {"one point at 0", {glm::dvec3(1.0)}, {0.0}},
        {"two coincident points at 0 and 1", {glm::dvec3(1.0), glm::dvec3(1.0)}, {0.0, 1.0}},
        {"steps of 3 and 4",
         {glm::dvec3(0.0), glm::dvec3(3.0, 0.0, 0.0), glm::dvec3(3.0, 4.0, 0.0)},
         {0.0, 3.0 / 7.0, 1.0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emberlume::Curve<glm::dvec3> path = arcLengthPath(row.points);
        expectPositions(keyframePositions(path), row.positions);
        EXPECT_EQ(path.interpolation(), emberlume::CurveInterpolation::linear);
        EXPECT_EQ(path.controlPoints().size(), 2 * row.points.size());
        // An empty path has no last point, and back() on an empty container is undefined.
        if (!row.points.empty()) {
            EXPECT_EQ(path.cache().back(), row.points.back());
        }
    }
}

TEST(SceneClickTest, AClickLandsOnThePlaneIn2dAndOneUnitPastTheNearPlaneIn3d) {
    glm::dmat4 projection = glm::perspective(glm::radians(60.0), 1.0, 0.1, 100.0);
    glm::dmat4 view = glm::lookAt(glm::dvec3(0.0, 0.0, 5.0), glm::dvec3(0.0), glm::dvec3(0.0, 1.0, 0.0));
    DrawDomain perspective(nullptr, ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), view, projection);
    // An identity view and a range of -1 to 1 over 200 pixels make 100 pixels a unit, so the
    // corner's x of 10 lies at 10 / 100 - 1 = -0.9.
    DrawDomain flat(nullptr, ImVec2(0.0f, 0.0f), ImVec2(200.0f, 200.0f), glm::dmat4(1.0),
                    glm::ortho(-1.0, 1.0, -1.0, 1.0, -1.0, 1.0));
    struct Row {
        std::string name;
        ImVec2 screen;
    };
    // In the centre the mouse ray and the viewing direction coincide. The corner is needed to
    // notice a point that was moved along the viewing direction instead of the ray.
    const std::vector<Row> rows = {{"centre", ImVec2(100.0f, 100.0f)}, {"corner", ImVec2(10.0f, 30.0f)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        glm::dvec3 onPlane = pointUnderScreen(flat, row.screen, false);
        EXPECT_EQ(onPlane.z, 0.0);
        EXPECT_NEAR(onPlane.x, row.screen.x / 100.0 - 1.0, 1e-9);
        glm::dvec3 nearPoint = perspective.screenToWorld(row.screen, 0.0);
        glm::dvec3 inScene = pointUnderScreen(perspective, row.screen, true);
        EXPECT_NEAR(glm::length(inScene - nearPoint), 1.0, 1e-9);
        // A distance of 1 alone would fit any point on a sphere around nearPoint; projecting back
        // to the same pixel shows that the point lies on the ray.
        ImVec2 back = perspective.worldToScreen(inScene);
        EXPECT_NEAR(back.x, row.screen.x, 1e-3);
        EXPECT_NEAR(back.y, row.screen.y, 1e-3);
    }
}

TEST(ForceFieldArrowTest, StrengthAndLengthConvertBothWaysAndStayFinite) {
    struct Row {
        std::string name;
        double strength;
        double length;
    };
    // The lengths follow ln(1 + strength) / 2: ln(2) / 2 = 0.3466 and ln(101) / 2 = 2.3076. The
    // sign is carried over to the length, but the way back takes a length without sign, hence the
    // std::abs below.
    const std::vector<Row> rows = {
        {"none", 0.0, 0.0},
        {"one", 1.0, 0.34657359027997264},
        {"a hundred", 100.0, 2.3075602584206297},
        {"negative points back", -1.0, -0.34657359027997264},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(strengthToDistance(row.strength), row.length, 1e-12);
        EXPECT_NEAR(distanceToStrength(std::abs(row.length)), std::abs(row.strength), 1e-9);
    }
    struct Far {
        std::string name;
        double length;
        double strength;
    };
    // At a length of 400 the inverse would need e^800, beyond the range of a double, so lengths
    // past maxArrowLength give the strength of that maximum. Negative lengths and NaN give 0.
    const std::vector<Far> far = {
        {"past the overflow of e^(2d)", 400.0, distanceToStrength(maxArrowLength)},
        {"infinitely far", INFINITY, distanceToStrength(maxArrowLength)},
        {"not a number", NAN, 0.0},
        {"behind the field", -1.0, 0.0},
    };
    for (const Far& row : far) {
        SCOPED_TRACE(row.name);
        double strength = distanceToStrength(row.length);
        EXPECT_TRUE(std::isfinite(strength));
        EXPECT_EQ(strength, row.strength);
    }
    EXPECT_EQ(strengthToDistance(INFINITY), maxArrowLength);
    EXPECT_EQ(strengthToDistance(NAN), 0.0);
}

// The turned axis is compared and not the angles, because different angles can describe the same
// direction. The tips have different lengths, which must not matter. Straight down is a case of
// its own: it is opposite to the up axis, so the two span no plane to turn in.
TEST(ForceFieldArrowTest, TheDirectionTurnsTheUpAxisOntoTheTip) {
    struct Row {
        std::string name;
        glm::dvec3 tip;
    };
    const std::vector<Row> rows = {
        {"up", glm::dvec3(0.0, 2.0, 0.0)},
        {"down", glm::dvec3(0.0, -1.0, 0.0)},
        {"right", glm::dvec3(3.0, 0.0, 0.0)},
        {"oblique", glm::dvec3(0.3, -0.5, 0.8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<glm::dvec3> angles = arrowDirection(row.tip);
        ASSERT_TRUE(angles.has_value());
        glm::dvec3 turned = rotationMatrix(*angles) * glm::dvec3(0.0, 1.0, 0.0);
        EXPECT_NEAR(glm::length(turned - glm::normalize(row.tip)), 0.0, 1e-9);
    }
    EXPECT_EQ(*arrowDirection(glm::dvec3(0.0, 1.0, 0.0)), glm::dvec3(0.0));
    // A tip dragged onto the field's centre has no direction: the arrow keeps its old one.
    EXPECT_FALSE(arrowDirection(glm::dvec3(0.0)).has_value());
    EXPECT_FALSE(arrowDirection(glm::dvec3(NAN, 0.0, 0.0)).has_value());
}

// Lines along one axis number the product of the cell borders, cells + 1, of the other two. For 2
// x 1 x 1 that is 2 * 2 along x and 3 * 2 along both y and z, 16 in all; for 100 cells a side it
// is 3 * 101 * 101 = 30603.
TEST(AccelerationGridTest, LinesRunThroughEveryCellBorderAndTurnWithTheBox) {
    struct Row {
        std::string name;
        std::int32_t x, y, z;
        std::size_t lines;
    };
    const std::vector<Row> rows = {
        {"one cell: its twelve edges", 1, 1, 1, 12u},
        {"2 x 1 x 1", 2, 1, 1, 2 * 2 + 3 * 2 + 3 * 2},
        {"the largest grid", 100, 100, 100, 30603u},
        {"a size below 1", 0, 4, 4, 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(accelerationGridLines(glm::dvec3(0.0), glm::dvec3(1.0), glm::dvec3(0.0), row.x, row.y, row.z).size(),
                  row.lines);
    }
    // A box of 2 x 4 x 6 at (1, 1, 1) turned by 90 degrees in the plane: its first line along x
    // lies along the world's y axis at the box's corner.
    auto lines = accelerationGridLines(glm::dvec3(1.0), glm::dvec3(2.0, 4.0, 6.0), glm::dvec3(90.0, 0.0, 0.0), 1, 1, 1);
    glm::dmat3 turn = rotationMatrix(glm::dvec3(90.0, 0.0, 0.0));
    // With an x of 0 this is the middle of the box's edge, not its end. The half sizes are 1, 2
    // and 3, so the two ends lie one unit to either side along the turned x axis.
    glm::dvec3 corner = glm::dvec3(1.0) + turn * glm::dvec3(0.0, -2.0, -3.0);
    EXPECT_NEAR(glm::length(lines[0].a - (corner - turn * glm::dvec3(1.0, 0.0, 0.0))), 0.0, 1e-12);
    EXPECT_NEAR(glm::length(lines[0].b - (corner + turn * glm::dvec3(1.0, 0.0, 0.0))), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(lines[0].b.y - lines[0].a.y), 2.0, 1e-12);
}

// The sign keeps the two groups apart: node overlays count up from their own base, 6 or 7 here,
// while motion path keyframes have negative indices, starting at -2.
TEST(GizmoIndexTest, PointHandlesOfNodeOverlaysNeverMeetThoseOfTheMotionPath) {
    struct Row {
        std::string name;
        std::size_t points;
    };
    // Before, the emitter's point 993 (7 + 993) was the motion path's keyframe gizmo 1000.
    const std::vector<Row> rows = {{"few points", 3u}, {"a thousand points", 1000u}, {"many", 100000u}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A step of 97 samples the range, about a thousand indices for the largest row.
        for (std::size_t k = 0; k < row.points; k += 97) {
            std::optional<int> collider = pointGizmoIndex(6, k);
            std::optional<int> emitter = pointGizmoIndex(7, k);
            ASSERT_TRUE(collider && emitter);
            EXPECT_GE(*collider, 6);
            EXPECT_GE(*emitter, 7);
        }
        for (std::size_t i = 0; i < row.points; i += 97) {
            std::optional<int> keyframe = motionPathPointGizmoIndex(i);
            ASSERT_TRUE(keyframe);
            EXPECT_LT(*keyframe, 0);
            EXPECT_NE(*keyframe, motionPathGizmo3dIndex);
        }
    }
    // 7 plus the largest int does not fit into an int, so there is no index instead of one that
    // wraps round into the other group.
    EXPECT_EQ(pointGizmoIndex(7, static_cast<std::size_t>(std::numeric_limits<int>::max())), std::nullopt);
    EXPECT_EQ(motionPathPointGizmoIndex(static_cast<std::size_t>(std::numeric_limits<int>::max())), std::nullopt);
    EXPECT_EQ(motionPathPointGizmoIndex(0), -2);
}

TEST(TranslationSnapTest, OnlyAnEnabledSettingSnaps) {
    settings::SceneSettings settings;
    settings.snapTranslation = {true, 0.5};
    EXPECT_EQ(translationSnap(&settings), 0.5);
    // A step below the minimum, such as -3, is raised to the minimum instead of switching the snap
    // off.
    settings.snapTranslation = {true, -3.0};
    EXPECT_EQ(translationSnap(&settings), GizmoOverlay::minSnapTranslation);
    settings.snapTranslation = {false, 0.5};
    EXPECT_EQ(translationSnap(&settings), std::nullopt);
    EXPECT_EQ(translationSnap(nullptr), std::nullopt);
}

}
}
