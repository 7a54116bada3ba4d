/*
 * Runs the curve, split, merge, blend, colour adjustment and ramp nodes on chosen inputs and
 * compares the results with expected values. Some tests build a node directly, set its parameter
 * value at index 0 and call evaluate(). Others name a type string and leave creation to the
 * helpers or the shared factory, so the fixture registers the built-in types before the first
 * test. Running a node inside a small graph shows what happens to inputs that are unconnected or
 * of an unsuitable type.
 */
#include "tests/engine/computegraph/NodeTestSupport.h"
#include "engine/computegraph/ColorComputeNodes.h"
#include "engine/computegraph/UtilComputeNodes.h"

namespace emberlume {
namespace {

using test::inf;
using test::nan;
using test::V;

class UtilAndColorComputeNodesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ComputeGraph::nodeFactory.registerBuiltInNodes(); }

    // Builds a straight line from 0 to 1 through evenly spaced points. A single point is placed at
    // 0, because the spacing formula would divide 0 by 0.
    static Curve<double> rampCurve(std::size_t points) {
        Curve<double> curve;
        for (std::size_t i = 0; i < points; ++i) {
            double position = points == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(points - 1);
            curve.addPoint(position, position);
        }
        return curve;
    }

    // Alpha rises from 0 to 1 together with the colour, which lets the ramp test show that the
    // gradient's alpha does not reach the output.
    static Curve<glm::dvec4> blackToWhite() {
        Curve<glm::dvec4> gradient;
        gradient.addPoint(0.0, glm::dvec4(0.0));
        gradient.addPoint(1.0, glm::dvec4(1.0));
        return gradient;
    }
};

// --- curve, split and merge ---

TEST_F(UtilAndColorComputeNodesTest, CurveNodeSamplesByTruncatedIndex) {
    CurveComputeNode node;
    for (const auto& input : {V::Float(-1), V::Float(0.3), V::Float(2), V::Float(nan)}) {
        EXPECT_EQ(node.evaluate({input}), std::vector<VariantValue>{V::Float(0.5)});
    }
    node.parameterValues()[0] = VariantParameter::Value::CurveValue(rampCurve(2));
    auto cache = rampCurve(2).cache();
    ASSERT_EQ(cache.size(), 256u);
    struct Row {
        const char* name;
        VariantValue input;
        double expected;
    };
    // The input is limited to 0..1, multiplied by the last index and truncated: 0.999 * 255 =
    // 254.745 picks entry 254, where rounding would pick 255. NaN has to be caught before the
    // conversion to an integer, which C++ leaves undefined for it.
    const std::vector<Row> rows = {
        {"below zero", V::Float(-3), cache[0]},
        {"0.999 truncates to 254", V::Float(0.999), cache[254]},
        {"one", V::Float(1), cache[255]},
        {"int 1", V::Int(1), cache[255]},
        {"bool true", V::Bool(true), cache[255]},
        {"NaN", V::Float(nan), cache[0]},
        {"infinity", V::Float(inf), cache[255]},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(node.evaluate({row.input}), std::vector<VariantValue>{V::Float(row.expected)});
    }
    // 17 points make a cache of 512 entries, so the index has to be scaled by the real cache size.
    // 1/511 lands on entry 1 there; scaled by 255 it would be about 0.499 and land on entry 0.
    node.parameterValues()[0] = VariantParameter::Value::CurveValue(rampCurve(17));
    EXPECT_EQ(node.evaluate({V::Float(1.0 / 511.0)}), std::vector<VariantValue>{V::Float(rampCurve(17).cache()[1])});
    EXPECT_EQ(rampCurve(17).cache().size(), 512u);
    node.parameterValues()[0] = VariantParameter::Value::CurveValue(Curve<double>());
    EXPECT_EQ(node.evaluate({V::Float(0.7)}), std::vector<VariantValue>{V::Float(0.0)});
}

TEST_F(UtilAndColorComputeNodesTest, SplitAndMerge) {
    // A split treats a scalar as a vector with that value in each component and ignores components
    // beyond its outputs. A merge takes the first component of a vector input, so {1, 2} and 3
    // become {1, 3}.
    test::runEvaluationCases({
        {"split3 of float4", "compute_node_split3", {V::Float4({1, 2, 3, 4})}, {V::Float(1), V::Float(2), V::Float(3)}},
        {"split2 of float3", "compute_node_split2", {V::Float3({1, 2, 3})}, {V::Float(1), V::Float(2)}},
        {"split4 of float", "compute_node_split4", {V::Float(7)}, {V::Float(7), V::Float(7), V::Float(7), V::Float(7)}},
        {"split2 of int", "compute_node_split2", {V::Int(3)}, {V::Float(3), V::Float(3)}},
        {"split2 of bool", "compute_node_split2", {V::Bool(true)}, {V::Float(1), V::Float(1)}},
        {"split2 keeps NaN", "compute_node_split2", {V::Float2({nan, 1})}, {V::Float(nan), V::Float(1)}},
        {"merge2 of vector and float", "compute_node_merge2", {V::Float2({1, 2}), V::Float(3)}, {V::Float2({1, 3})}},
        {"merge4 of mixed", "compute_node_merge4", {V::Bool(true), V::Int(2), V::Float(0.5), V::Float3({4, 5, 6})},
         {V::Float4({1, 2, 0.5, 4})}},
    });
    ComputeGraph::InputValues values;
    auto merge = test::singleNodeGraph("compute_node_merge3", {V::Float(5)}, values);
    EXPECT_EQ(merge.evaluate(values), std::vector<VariantValue>{V::Float3({5, 0, 0})});
    values.clear();
    // The last argument selects the output to read. A two-component vector does have a component
    // 1, yet the evaluation throws, because split3 needs a third one as well.
    auto split = test::singleNodeGraph("compute_node_split3", {V::Float2({1, 2})}, values, 1);
    EXPECT_THROW(split.evaluate(values), ComputeGraph::EvaluationException);
    values.clear();
    auto second = test::singleNodeGraph("compute_node_split3", {V::Float4({1, 2, 3, 4})}, values, 1);
    EXPECT_EQ(second.evaluate(values), std::vector<VariantValue>{V::Float(2)});
}

// --- colours ---

TEST_F(UtilAndColorComputeNodesTest, BlendModes) {
    struct Row {
        const char* name;
        std::int64_t mode;
        glm::dvec4 a;
        glm::dvec4 b;
        glm::dvec4 expected;
    };
    // Alpha is the product of both alphas in modes 0 to 8, even where the colour comes from b
    // alone. Add and subtract clamp the colour to 0..1, so 0.8 + 0.5 gives 1 and 0.1 - 0.5 gives
    // 0. Difference and screen do not: |-1 - 1| stays 2, and 1 - (1 - 2) * (1 - 2) gives 0. A mode
    // outside 0 to 8 gives opaque white.
    const std::vector<Row> rows = {
        {"multiply", 0, {0.5, 0.2, 1.0, 0.5}, {0.5, 0.5, 0.5, 0.5}, {0.25, 0.1, 0.5, 0.25}},
        {"add clamps", 1, {0.8, 0.5, 0.1, 1.0}, {0.5, 0.25, -0.5, 0.5}, {1.0, 0.75, 0.0, 0.5}},
        {"subtract clamps", 2, {0.2, 0.9, 1.5, 1.0}, {0.5, 0.4, 0.25, 1.0}, {0.0, 0.9 - 0.4, 1.0, 1.0}},
        {"difference", 3, {-1.0, 0, 0, 1}, {1.0, 0, 0, 1}, {2.0, 0, 0, 1}},
        {"screen", 4, {2.0, 0, 0, 1}, {2.0, 0, 0, 1}, {0.0, 0, 0, 1}},
        {"overlay", 5, {0.25, 0.5, 0.75, 1}, {0.5, 0.5, 0.5, 1}, {0.25, 0.5, 0.75, 1}},
        {"lighten", 6, {0.2, 0.8, 3, 1}, {0.5, 0.5, 0.5, 1}, {0.5, 0.8, 3, 1}},
        {"darken", 7, {0.2, 0.8, -3, 1}, {0.5, 0.5, 0.5, 1}, {0.2, 0.5, -3, 1}},
        {"color only", 8, {1, 0, 0, 0.5}, {0, 1, 0, 0.5}, {0, 1, 0, 0.25}},
        {"mode 9", 9, {0.1, 0.1, 0.1, 0.1}, {0.1, 0.1, 0.1, 0.1}, {1, 1, 1, 1}},
        {"mode -1", -1, {0.1, 0.1, 0.1, 0.1}, {0.1, 0.1, 0.1, 0.1}, {1, 1, 1, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        BlendComputeNode node;
        node.parameterValues()[0] = VariantParameter::Value::EnumValue(row.mode);
        EXPECT_EQ(node.evaluate({V::Float4(row.a), V::Float4(row.b)}), std::vector<VariantValue>{V::Float4(row.expected)});
    }
    BlendComputeNode node;
    auto added = node.evaluate({V::Float(nan), V::Float(0.5)});
    EXPECT_TRUE(std::isnan(added[0].valueFloat4().x));
    // Mode 1 is checked apart from the default mode because it clamps, and a clamp made of min and
    // max can turn NaN into one of its bounds.
    node.parameterValues()[0] = VariantParameter::Value::EnumValue(1);
    EXPECT_TRUE(std::isnan(node.evaluate({V::Float(nan), V::Float(0.5)})[0].valueFloat4().x));
    node.parameterValues()[0] = VariantParameter::Value::EnumValue(4);
    // clone() carries the mode along, so screen gives 1 - 0.5 * 0.5 = 0.75 in the colour.
    // cloneImpl() gives a node in the default mode, where each channel is 0.5 * 0.5 = 0.25.
    EXPECT_EQ(node.clone()->evaluate({V::Float(0.5), V::Float(0.5)}), std::vector<VariantValue>{V::Float4({0.75, 0.75, 0.75, 0.25})});
    EXPECT_EQ(node.cloneImpl()->evaluate({V::Float(0.5), V::Float(0.5)}), std::vector<VariantValue>{V::Float4(glm::dvec4(0.25))});
}

TEST_F(UtilAndColorComputeNodesTest, ColourAdjustments) {
    const glm::dvec4 color(0.2, 0.6, 0.9, 0.7);
    const double luminance = (0.7152 * 0.6 + 0.2126 * 0.2) + 0.0722 * 0.9;
    // Posterize computes round(value * steps) / steps on all four channels, while the other
    // adjustments leave alpha alone. 0.375 * 4 = 1.5 rounds to 2 and gives 0.5; halves round away
    // from zero, so -0.375 gives -0.5. Zero, NaN and infinite step counts return the colour
    // unchanged, since the formula has no usable result for them. Contrast scales the distance
    // from 0.5: at 1, the value 0.75 becomes 0.5 + 0.25 * 2 = 1.
    test::runEvaluationCases({
        {"brightness of scalar", "compute_node_brightness", {V::Float(0.3), V::Float(0.1)},
         {V::Float4({0.3 + 0.1, 0.3 + 0.1, 0.3 + 0.1, 0.3})}},
        {"exposure -1 is black", "compute_node_exposure", {V::Float4(color), V::Float(-1)}, {V::Float4({0, 0, 0, 0.7})}},
        {"contrast 1", "compute_node_contrast", {V::Float4({0.75, 0.25, 0.5, 1}), V::Float(1)},
         {V::Float4({1.0, 0.0, 0.5, 1})}},
        {"contrast -1 is grey", "compute_node_contrast", {V::Float4(color), V::Float(-1)},
         {V::Float4({0.5, 0.5, 0.5, 0.7})}},
        {"saturation -1 is luminance", "compute_node_saturation", {V::Float4(color), V::Float(-1)},
         {V::Float4({0.2 * 0.0 + luminance * 1.0, 0.6 * 0.0 + luminance * 1.0, 0.9 * 0.0 + luminance * 1.0, 0.7})}},
        {"saturation 0 unchanged", "compute_node_saturation", {V::Float4(color), V::Float(0)},
         {V::Float4({0.2 + luminance * 0.0, 0.6 + luminance * 0.0, 0.9 + luminance * 0.0, 0.7})}},
        {"posterize 4 steps", "compute_node_posterize", {V::Float4({0.3, 0.375, -0.375, 0.9}), V::Int(4)},
         {V::Float4({0.25, 0.5, -0.5, 1.0})}},
        {"posterize 256 keeps 0.5", "compute_node_posterize", {V::Float4(glm::dvec4(0.5)), V::Int(256)},
         {V::Float4(glm::dvec4(0.5))}},
        {"posterize 2.5 steps", "compute_node_posterize", {V::Float4(glm::dvec4(0.5)), V::Float(2.5)},
         {V::Float4(glm::dvec4(std::round(1.25) / 2.5))}},
        {"posterize 0 steps passes through", "compute_node_posterize", {V::Float4(color), V::Int(0)},
         {V::Float4(color)}},
        {"posterize NaN steps passes through", "compute_node_posterize", {V::Float4(color), V::Float(nan)},
         {V::Float4(color)}},
        {"posterize infinite steps passes through", "compute_node_posterize", {V::Float4(color), V::Float(inf)},
         {V::Float4(color)}},
    });
}

TEST_F(UtilAndColorComputeNodesTest, ColorRampSamplesGradient) {
    ColorRampComputeNode node;
    for (const auto& input : {V::Float(-1), V::Float(0.5), V::Float(7)}) {
        EXPECT_EQ(node.evaluate({input}), std::vector<VariantValue>{V::Float4({0.5, 0.5, 0.5, 1.0})});
    }
    node.parameterValues()[0] = VariantParameter::Value::GradientValue(blackToWhite());
    struct Row {
        const char* name;
        double input;
        glm::dvec4 expected;
    };
    // 0.5 * 255 = 127.5 truncates to entry 127, so the middle is slightly darker than 0.5. Alpha
    // is 1 even at the black end, where the gradient holds 0.
    const std::vector<Row> rows = {
        {"middle is entry 127", 0.5, {127.0 / 255.0, 127.0 / 255.0, 127.0 / 255.0, 1.0}},
        {"below", -1.0, {0, 0, 0, 1}},
        {"above", 2.0, {1, 1, 1, 1}},
        {"NaN", nan, {0, 0, 0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto result = node.evaluate({V::Float(row.input)});
        ASSERT_EQ(result.size(), 1u);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(result[0].valueFloat4()[c], row.expected[c], 1e-15);
        }
    }
    node.parameterValues()[0] = VariantParameter::Value::GradientValue(Curve<glm::dvec4>());
    EXPECT_EQ(node.evaluate({V::Float(0.5)}), std::vector<VariantValue>{V::Float4(glm::dvec4(0.0))});
}

TEST_F(UtilAndColorComputeNodesTest, ColourInputsInAGraph) {
    ComputeGraph::InputValues values;
    auto blend = test::singleNodeGraph("compute_node_blend", {V::Float4(glm::dvec4(1.0))}, values);
    // Blend needs two inputs and gets one, so slot 1 is reported. The exception is caught by hand
    // because its message and slot are checked too.
    try {
        blend.evaluate(values);
        ADD_FAILURE() << "no exception";
    } catch (const ComputeGraph::EvaluationException& e) {
        EXPECT_STREQ(e.what(), "Input node not found");
        EXPECT_EQ(e.slotIndex(), 1u);
    }
    values.clear();
    auto fromFloat3 = test::singleNodeGraph("compute_node_brightness", {V::Float3({1, 1, 1})}, values);
    EXPECT_THROW(fromFloat3.evaluate(values), ComputeGraph::EvaluationException);
    values.clear();
    // With no step count supplied, 256 is used: 0.3 * 256 = 76.8 rounds to 77, giving 77/256.
    auto posterize = test::singleNodeGraph("compute_node_posterize", {V::Float4(glm::dvec4(0.3))}, values);
    EXPECT_EQ(posterize.evaluate(values), std::vector<VariantValue>{V::Float4(glm::dvec4(std::round(0.3 * 256) / 256))});
}

// A stored node whose parameter values were emptied by hand still evaluates with the
// parameter's default.
TEST_F(UtilAndColorComputeNodesTest, EmptiedParameterListsFallBackToDefaults) {
    for (const char* type : {"compute_node_curve", "compute_node_colorramp", "compute_node_blend",
                             "compute_node_number", "compute_node_color"}) {
        SCOPED_TRACE(type);
        auto node = ComputeGraph::nodeFactory.create(type);
        // Sized by the node's own slots, so one loop serves nodes with different numbers of
        // inputs. The expected result must be taken before clear(), while the default values are
        // still in the list.
        std::vector<VariantValue> inputs(node->inputSlots().size(), V::Float(0.5));
        auto expected = node->evaluate(inputs);
        node->parameterValues().clear();
        EXPECT_EQ(node->evaluate(inputs), expected);
    }
}

}
}
