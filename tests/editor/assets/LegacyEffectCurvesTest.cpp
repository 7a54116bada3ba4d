/*
 * Checks the two helpers that turn curves of older effect files into animated properties: one
 * reads keyframes from JSON, the other takes a rotation out of a direction curve. Both change the
 * property they are given, so each table row builds a fresh property, passes it to the helper and
 * reads its keyframes back. The value that result() gives is checked as well, because it has to
 * follow the changed keyframes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/assets/LegacyEffectCurves.h"
#include "tests/support/EffectFileTestSupport.h"

namespace lumeditor::assets {
namespace {

using emberlume::AnimatedProperty;
using emberlume::ComputeOutputOperation;
using emberlume::Curve;
using emberlume::CurveInterpolation;
using Json = nlohmann::ordered_json;
using Point3 = Curve<glm::dvec3>::Point;

class LegacyEffectCurvesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::loadEffectCatalogues(); }
};

TEST_F(LegacyEffectCurvesTest, FromJsonCurveReplacesOnlyTheKeyframes) {
    struct Row {
        std::string name;
        Json object;
        std::vector<Curve<double>::Point> points;
        CurveInterpolation interpolation;
        std::vector<double> controls;
    };
    // A missing curve is no error and still clears the old keyframe, which leaves an empty linear
    // curve. Control points are filled up with zeros to two per keyframe: two points without
    // controls give four zeros, one point with {0.25} gives {0.25, 0.0}.
    const Row rows[] = {
        {"missing key", Json::object(), {}, CurveInterpolation::linear, {}},
        {"points only", {{"v", {{"points", {{0.0, 1.0}, {1.0, 3.0}}}}}}, {{0.0, 1.0}, {1.0, 3.0}},
         CurveInterpolation::linear, {0.0, 0.0, 0.0, 0.0}},
        {"interpolation and short controls",
         {{"v", {{"interpolation", "bezier"}, {"points", {{0.5, 2.0}}}, {"control_points", {0.25}}}}}, {{0.5, 2.0}},
         CurveInterpolation::bezier, {0.25, 0.0}},
        {"other keys ignored", {{"w", {{"points", {{0.0, 9.0}}}}}}, {}, CurveInterpolation::linear, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from one keyframe, 7.0 at position 0.5, and a chosen output operation, so that a
        // leftover keyframe or a lost operation shows.
        AnimatedProperty<double> property(0.5, 7.0);
        property.computeOutputOperation(ComputeOutputOperation::add);
        auto graph = property.computeGraph();
        fromJsonCurve(property, row.object, "v");
        EXPECT_EQ(property.keyframes().points(), row.points);
        EXPECT_EQ(property.keyframes().interpolation(), row.interpolation);
        EXPECT_EQ(property.keyframes().controlPoints(), row.controls);
        EXPECT_EQ(property.computeOutputOperation(), ComputeOutputOperation::add);
        EXPECT_EQ(property.computeGraph().nodes().size(), graph.nodes().size());
        // No row has a keyframe after 1.0, so the result there is the value of the last one, 3.0
        // in the second row; an empty curve gives 0.0.
        double expected = row.points.empty() ? 0.0 : row.points.back().value;
        EXPECT_DOUBLE_EQ(property.result().at(1.0), expected) << "the result follows the new keyframes";
    }
}

TEST_F(LegacyEffectCurvesTest, FromJsonCurveRefusesMalformedInputAndKeepsTheProperty) {
    struct Row {
        std::string name;
        Json object;
        std::string message;
    };
    // Once the curve is there its points are required, unlike the curve itself. The messages are
    // the JSON library's own, so just a part of each is looked for.
    const Row rows[] = {
        {"not an object", Json::array({1, 2}), "cannot use value() with array"},
        {"curve without points", {{"v", {{"interpolation", "linear"}}}}, "key 'points' not found"},
        {"point of the wrong kind", {{"v", {{"points", {"x"}}}}}, "type must be array, but is string"},
        {"value of the wrong kind", {{"v", {{"points", {{0.0, "high"}}}}}}, "type must be number, but is string"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AnimatedProperty<double> property(0.5, 7.0);
        std::string message = test::errorMessageOf([&] { fromJsonCurve(property, row.object, "v"); });
        EXPECT_NE(message.find(row.message), std::string::npos) << message;
        // The starting keyframe is still there, so the input has to be read in full before the
        // property is changed.
        EXPECT_EQ(property.keyframes().points(), (std::vector<Curve<double>::Point>{{0.5, 7.0}}));
    }
}

TEST_F(LegacyEffectCurvesTest, ApplyInverseRotationTakesTheSampledRotationOut) {
    // The rotation turns from 0 to 90 degrees about the 2D axis over the life.
    AnimatedProperty<glm::dvec3> turning(Curve<glm::dvec3>({{0.0, glm::dvec3(0.0)}, {1.0, {90.0, 0.0, 0.0}}}, {},
                                                           CurveInterpolation::linear),
                                         {}, ComputeOutputOperation::set, {});
    struct Row {
        std::string name;
        std::vector<Point3> points;
        const AnimatedProperty<glm::dvec3>& rotation;
        std::vector<Point3> expected;
    };
    const AnimatedProperty<glm::dvec3> still(glm::dvec3(0.0));
    const AnimatedProperty<glm::dvec3> tilted(glm::dvec3(0.0, 90.0, 0.0));
    // The rotation is sampled at each keyframe's position and held at its ends: at 1.7 it is 90
    // degrees, so 40 becomes -50, and at -0.5 it is 0, so 40 stays. Angles come back in a range
    // that holds -90 but not 270, which is the same turn, so the value changes even under a zero
    // rotation.
    const Row rows[] = {
        {"no keyframes", {}, turning, {}},
        {"before the start uses the first sample", {{-0.5, {40.0, 0.0, 0.0}}}, turning, {{-0.5, {40.0, 0.0, 0.0}}}},
        {"after the end uses the last sample", {{1.7, {40.0, 0.0, 0.0}}}, turning, {{1.7, {-50.0, 0.0, 0.0}}}},
        {"angle outside the read-back range", {{0.5, {270.0, 0.0, 0.0}}}, still, {{0.5, {-90.0, 0.0, 0.0}}}},
        {"turn about the vertical axis", {{0.5, {0.0, 30.0, 0.0}}}, tilted, {{0.5, {0.0, -60.0, 0.0}}}},
        {"positions kept in order", {{0.0, {10.0, 0.0, 0.0}}, {1.0, {10.0, 0.0, 0.0}}}, turning,
         {{0.0, {10.0, 0.0, 0.0}}, {1.0, {-80.0, 0.0, 0.0}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with control points of 3.0 and bezier interpolation: the first have to come back
        // as zeros, the second unchanged.
        AnimatedProperty<glm::dvec3> direction(
            Curve<glm::dvec3>(row.points, std::vector<glm::dvec3>(row.points.size() * 2, glm::dvec3(3.0)),
                              CurveInterpolation::bezier),
            {}, ComputeOutputOperation::set, {});
        applyInverseRotation(direction, row.rotation);
        const auto& points = direction.keyframes().points();
        ASSERT_EQ(points.size(), row.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_DOUBLE_EQ(points[i].position, row.expected[i].position);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(points[i].value[axis], row.expected[i].value[axis], 1e-9) << "axis " << axis;
            }
        }
        EXPECT_EQ(direction.keyframes().interpolation(), CurveInterpolation::bezier);
        EXPECT_EQ(direction.keyframes().controlPoints(), std::vector<glm::dvec3>(points.size() * 2, glm::dvec3(0.0)));
        // back() needs at least one keyframe, and the first row has none.
        if (!points.empty()) {
            EXPECT_NEAR(direction.result().at(points.back().position).x, row.expected.back().value.x, 1e-9);
        }
    }
}

}
}
