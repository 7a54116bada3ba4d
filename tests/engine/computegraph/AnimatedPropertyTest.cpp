/*
 * Tests a property whose keyframe curve can be altered by the output of a compute graph. input()
 * evaluates the graph and stores a computed value, an operation (add, multiply or set) applies it
 * to a target (the whole curve or one keyframe), and the outcome is a separate result curve that
 * at() samples. The original keyframes stay untouched, so the result can be rebuilt from them
 * whenever a setting changes. The JSON tests cover defaults, the round trip and failed reads.
 */
#include "engine/computegraph/AnimatedProperty.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/computegraph/PropertyTestSupport.h"
#include "engine/common/DeserializationException.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Op = ComputeOutputOperation;
using Target = ComputeOutputTarget;

class AnimatedPropertyTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, so the test nodes are
    // registered before any test builds a graph.
    static void SetUpTestSuite() { test::registerTestNodes(); }

    // Builds a linear curve from position and value pairs, passing an empty list of control
    // points, so that tests can state just the numbers they care about.
    static Curve<double> keyframes(const std::vector<std::pair<double, double>>& points) {
        std::vector<Curve<double>::Point> list;
        for (const auto& [position, value] : points) {
            list.push_back({position, value});
        }
        return Curve<double>(list, {}, CurveInterpolation::linear);
    }

    // Returns a property that already holds a computed value: the constructor sets the curve and
    // graph, then input() runs the graph, which passes the given number through as its output.
    // Tests can therefore look at the result without another evaluation.
    static AnimatedProperty<double> driven(const Curve<double>& curve, Op operation, const Target& target,
                                           double output) {
        AnimatedProperty<double> property(curve, test::graphReadingInput(), operation, target);
        property.input(test::drive(VariantValue::Float(output)));
        return property;
    }

    // Collects the keyframe values of the result curve without their positions; a test that cares
    // about positions has to check them itself.
    static std::vector<double> resultValues(const AnimatedProperty<double>& property) {
        std::vector<double> values;
        for (const auto& point : property.result().points()) {
            values.push_back(point.value);
        }
        return values;
    }
};

// --- construction and sampling ---

TEST_F(AnimatedPropertyTest, PropertyFromValueHasOneKeyframeAtTheMiddle) {
    AnimatedProperty<double> property(5.0);
    ASSERT_EQ(property.keyframes().points().size(), 1u);
    EXPECT_EQ(property.keyframes().points()[0].position, 0.5);
    EXPECT_EQ(property.keyframes().controlPoints(), std::vector<double>(2, 0.0));
    // The default graph is not empty: it holds a single node with id 0.
    EXPECT_EQ(property.computeGraph().nodes().size(), 1u);
    EXPECT_TRUE(property.computeGraph().containsNode(0));
    EXPECT_EQ(property.computeOutputOperation(), Op::set);
    EXPECT_EQ(property.computeOutputTarget(), Target(Target::result, 0));
    for (double x : {-1.0, 0.0, 0.3, 1.0, 2.0}) {
        EXPECT_EQ(property.at(x), 5.0);
    }
    // The default graph produces no computed value even when it is given input, so the set
    // operation has nothing to write and the property keeps its constant 5.0.
    property.input(test::drive(VariantValue::Float(1.0)));
    EXPECT_EQ(property.at(0.5), 5.0);
    EXPECT_FALSE(property.computedValue().has_value());

    // Keyframe positions are clamped to the range 0 to 1, so 1.7 becomes 1.0 and -0.5 becomes 0.0.
    // Default construction, in contrast to construction from a value, creates no keyframe at all.
    EXPECT_EQ(AnimatedProperty<double>(1.7, 2.0).keyframes().points()[0].position, 1.0);
    EXPECT_EQ(AnimatedProperty<double>(-0.5, 2.0).keyframes().points()[0].position, 0.0);
    EXPECT_TRUE(AnimatedProperty<glm::dvec3>().keyframes().points().empty());
}

TEST_F(AnimatedPropertyTest, SamplingClampsAndReadsCacheEntries) {
    AnimatedProperty<double> property(keyframes({{0.0, 0.0}, {1.0, 1.0}}), ComputeGraph(), Op::set, Target());
    const auto& cache = property.result().cache();
    EXPECT_EQ(property.at(-1.0), cache.front());
    EXPECT_EQ(property.at(0.0), cache.front());
    EXPECT_EQ(property.at(2.0), cache.back());
    EXPECT_EQ(property.at(1.0), cache.back());
    EXPECT_EQ(property.at(std::numeric_limits<double>::quiet_NaN()), cache.front());
    // Sampling picks a table entry by cutting x * (size - 1) down to an index and does not
    // interpolate between entries. With 101 entries, 0.999 would give 99.9 and so entry 99. The
    // index is derived from the actual size, so the test does not depend on the table's
    // resolution.
    EXPECT_EQ(property.at(0.999), cache[static_cast<std::size_t>(0.999 * static_cast<double>(cache.size() - 1))]);
}

// --- result curve ---

TEST_F(AnimatedPropertyTest, WholeCurveTargetMovesScalesOrFlattens) {
    struct Row {
        const char* name;
        Op operation;
        std::vector<double> expected;
    };
    // With keyframe values 1 and 3 and an output of 2, add moves the curve to 3 and 5, multiply
    // scales it to 2 and 6, and set flattens it to 2 and 2. Positions are not affected.
    const std::vector<Row> rows = {
        {"add", Op::add, {3.0, 5.0}},
        {"multiply", Op::multiply, {2.0, 6.0}},
        {"set", Op::set, {2.0, 2.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto property = driven(keyframes({{0.0, 1.0}, {1.0, 3.0}}), row.operation, Target(), 2.0);
        EXPECT_EQ(resultValues(property), row.expected);
        EXPECT_EQ(property.result().points()[1].position, 1.0);
        EXPECT_EQ(property.at(1.0), row.expected[1]);
    }
}

TEST_F(AnimatedPropertyTest, KeyframeTargetChangesOnlyThatKeyframe) {
    struct Row {
        const char* name;
        Op operation;
        std::uint32_t index;
        std::vector<double> expected;
    };
    // The curve has three points, so index 3 is the first invalid one. Any index past the end
    // leaves all keyframes as they were, for each of the three operations.
    const std::vector<Row> rows = {
        {"add", Op::add, 1, {1.0, 12.0, 3.0}},
        {"multiply", Op::multiply, 1, {1.0, 20.0, 3.0}},
        {"set", Op::set, 1, {1.0, 10.0, 3.0}},
        {"index past the points, set", Op::set, 5, {1.0, 2.0, 3.0}},
        {"index past the points, add", Op::add, 5, {1.0, 2.0, 3.0}},
        {"index past the points, multiply", Op::multiply, 3, {1.0, 2.0, 3.0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto curve = keyframes({{0.0, 1.0}, {0.5, 2.0}, {1.0, 3.0}});
        auto property = driven(curve, row.operation, Target(Target::keyframe, row.index), 10.0);
        EXPECT_EQ(resultValues(property), row.expected);
        // Builds the expected curve from scratch and compares the whole sample table, which shows
        // that the table was recalculated from the changed keyframe and not just the list of
        // points.
        auto expected = keyframes({{0.0, row.expected[0]}, {0.5, row.expected[1]}, {1.0, row.expected[2]}});
        EXPECT_EQ(property.at(0.5), expected.at(0.5));
        EXPECT_EQ(property.result().cache(), expected.cache());
    }
}

TEST_F(AnimatedPropertyTest, WithoutComputedValueResultEqualsKeyframes) {
    auto curve = keyframes({{0.0, 1.0}, {1.0, 3.0}});
    auto property = driven(curve, Op::add, Target(), 2.0);
    // driven() left a computed value behind. Empty input must clear it instead of keeping the last
    // one, which returns the result to the plain keyframes.
    property.input({});
    EXPECT_FALSE(property.computedValue().has_value());
    EXPECT_EQ(property.result(), property.keyframes());

    auto failing = driven(curve, Op::add, Target(), 2.0);
    failing.computeGraph(test::graphWithFailingNode());
    // A node that fails during evaluation must not let its exception out of input(); the property
    // falls back to its unmodified keyframes.
    EXPECT_NO_THROW(failing.input(test::drive(VariantValue::Float(1.0))));
    EXPECT_EQ(failing.result(), failing.keyframes());
}

TEST_F(AnimatedPropertyTest, PropertyWithoutKeyframesSamplesZero) {
    // Both targets are tried because neither has anything to act on: the whole curve is empty, and
    // keyframe 0 is already past its end. The computed value exists all the same, and sampling
    // gives zero.
    for (const auto& target : {Target(), Target(Target::keyframe, 0)}) {
        AnimatedProperty<glm::dvec3> property(Curve<glm::dvec3>(), test::graphReadingInput(), Op::add, target);
        property.input(test::drive(VariantValue::Float(4.0)));
        EXPECT_TRUE(property.computedValue().has_value());
        for (double x : {0.0, 0.5, 1.0}) {
            EXPECT_EQ(property.at(x), glm::dvec3(0.0));
        }
    }
}

// No input() follows driven(), so each setter must reuse the stored output 2.0. Every step starts
// from the original keyframes and not from the previous result: after add gave 1 + 2 = 3,
// switching to multiply gives 1 * 2 = 2, not 6.
TEST_F(AnimatedPropertyTest, SettersRecalculateWithoutEvaluating) {
    auto property = driven(keyframes({{0.0, 1.0}, {1.0, 3.0}}), Op::add, Target(), 2.0);
    property.computeOutputTarget(Target(Target::keyframe, 0));
    EXPECT_EQ(resultValues(property), (std::vector<double>{3.0, 3.0}));
    property.computeOutputOperation(Op::multiply);
    EXPECT_EQ(resultValues(property), (std::vector<double>{2.0, 3.0}));
    property.keyframes(keyframes({{0.0, 5.0}}));
    EXPECT_EQ(resultValues(property), (std::vector<double>{10.0}));
    EXPECT_EQ(property.at(0.7), 10.0);
}

TEST_F(AnimatedPropertyTest, VectorPropertyTakesScalarOutputOnEveryComponent) {
    AnimatedProperty<glm::dvec4> property(glm::dvec4(1.0, 2.0, 3.0, 4.0));
    property.computeGraph(test::graphReadingInput());
    property.computeOutputOperation(Op::multiply);
    // The graph finds its input by the id used as the map key. The value is an integer on purpose
    // of kind: it is converted to a number and multiplies all four components, turning (1, 2, 3,
    // 4) into (2, 4, 6, 8).
    std::unordered_map<id_t, EffectInput> inputs{{test::drivingInput, EffectInput("gain", VariantValue::Int(2))}};
    refreshProperty(inputs, property);
    EXPECT_EQ(property.at(0.25), glm::dvec4(2.0, 4.0, 6.0, 8.0));
}

// --- JSON ---

TEST_F(AnimatedPropertyTest, JsonFormAndRoundTrip) {
    AnimatedProperty<double> plain(5.0);
    Json j = plain;
    // The default graph is written as an empty object, and reading that object has to recreate
    // node 0, as the checks below confirm.
    EXPECT_EQ(j.dump(), R"({"curve":{"interpolation":"linear","points":[[0.5,5.0]],"control_points":[0.0,0.0]},)"
                        R"("compute_graph":{},"compute_operation":"set","compute_target":{"type":"result","index":0}})");
    auto read = j.get<AnimatedProperty<double>>();
    EXPECT_EQ(read.computeGraph().nodes().size(), 1u);
    EXPECT_TRUE(read.computeGraph().containsNode(0));
    EXPECT_EQ(read.at(0.1), 5.0);

    // The local variable hides the helper of the same name, even inside its own initialiser, so
    // the call needs this->.
    auto driven = this->driven(keyframes({{0.0, 1.0}, {1.0, 3.0}}), Op::add, Target(Target::keyframe, 1), 2.0);
    auto copy = Json(driven).get<AnimatedProperty<double>>();
    EXPECT_EQ(copy.computeOutputTarget(), Target(Target::keyframe, 1));
    EXPECT_EQ(copy.computeOutputOperation(), Op::add);
    // The computed value is not part of the JSON form. A property that was just read shows its
    // plain keyframes until input() runs; then keyframe 1 becomes 3 + 2 = 5.
    EXPECT_FALSE(copy.computedValue().has_value());
    copy.input(test::drive(VariantValue::Float(2.0)));
    EXPECT_EQ(resultValues(copy), (std::vector<double>{1.0, 5.0}));
}

TEST_F(AnimatedPropertyTest, ReaderUsesFixedDefaults) {
    auto property = driven(keyframes({{0.0, 1.0}}), Op::add, Target(Target::keyframe, 0), 2.0);
    // Members absent from the JSON are reset to fixed defaults and do not keep what the property
    // held before, so add and the keyframe target are both replaced.
    from_json(Json::object(), property);
    EXPECT_TRUE(property.keyframes().points().empty());
    EXPECT_EQ(property.computeOutputOperation(), Op::set);
    EXPECT_EQ(property.computeOutputTarget(), Target());
    EXPECT_TRUE(property.computeGraph().containsNode(0));
    EXPECT_EQ(property.at(0.5), 0.0);
}

TEST_F(AnimatedPropertyTest, TargetJsonReading) {
    struct Row {
        const char* name;
        const char* text;
        Target expected;
    };
    // Missing or unknown members fall back to the result type and index 0, and type names are
    // case-sensitive. The index accepts any number or boolean: 2.9 is cut to 2, true counts as 1,
    // and 4294967295 is the largest value that fits 32 bits.
    const std::vector<Row> rows = {
        {"type only", R"({"type":"keyframe"})", Target(Target::keyframe, 0)},
        {"index only", R"({"index":3})", Target(Target::result, 3)},
        {"fraction cut off", R"({"type":"keyframe","index":2.9})", Target(Target::keyframe, 2)},
        {"boolean index", R"({"index":true})", Target(Target::result, 1)},
        {"unknown type", R"({"type":"Keyframe","index":1})", Target(Target::result, 1)},
        {"largest index", R"({"index":4294967295})", Target(Target::result, 0xFFFFFFFFu)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Json::parse(row.text).get<Target>(), row.expected);
    }
    // A type value without a name of its own is written as "result", so the output can be read
    // back.
    EXPECT_EQ(Json(Target(static_cast<Target::Type>(4), 2)).dump(), R"({"type":"result","index":2})");
}

TEST_F(AnimatedPropertyTest, ReaderErrorsLeaveTargetUnchanged) {
    auto property = driven(keyframes({{0.0, 1.0}}), Op::add, Target(), 2.0);
    EXPECT_THROW(from_json(Json("text"), property), nlohmann::ordered_json::type_error);
    EXPECT_THROW(from_json(Json::parse(R"({"compute_target":5})"), property), nlohmann::ordered_json::type_error);
    EXPECT_THROW(from_json(Json::parse(R"({"compute_target":{"index":"1"}})"), property),
                 nlohmann::ordered_json::type_error);
    // These indices are numbers, so the JSON type is right, but they do not fit an unsigned 32-bit
    // integer; 4294967296 is one past the largest. Such range errors raise the engine's own
    // exception instead of the library's.
    for (const char* text : {R"({"compute_target":{"index":-1}})", R"({"compute_target":{"index":4294967296}})",
                             R"({"compute_target":{"index":1e300}})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(from_json(Json::parse(text), property), DeserializationException);
    }
    // A curve that is absent altogether reads as empty, but one that is present must have its
    // members, so an empty object is an error.
    EXPECT_THROW(from_json(Json::parse(R"({"curve":{}})"), property), nlohmann::ordered_json::out_of_range);
    // All the failed reads used the same property, so this verifies that none of them left a
    // partial change: the operation is still add, and the result is still 1 + 2 = 3.
    EXPECT_EQ(property.computeOutputOperation(), Op::add);
    EXPECT_EQ(resultValues(property), (std::vector<double>{3.0}));
}

}
}
