// What the catalogue's snippets compute, run on Mesa's software rasteriser: each row builds
// one node fed from constant nodes and reads one of its outputs back as a colour.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/shadergraph/GlslEvaluator.h"
#include "tests/engine/shadergraph/GlslValidator.h"
#include "tests/support/ShaderLanguageFixture.h"

namespace emberlume {
namespace {

using Value = VariantParameter::Value;
using BuildResult = ShaderGraph::BuildResult;

// The width of one texel in texture coordinates. The texture sampling test multiplies a texel
// index plus one half by it to get the coordinate of that texel's centre.
constexpr double coordinateTexel = 1.0 / test::GlslEvaluator::coordinateTextureSize;

// Picks the node that can hold the value as its parameter 0, so that a row's input arrives through
// a link with the type the row wrote. Float4 goes through the default branch together with every
// type that has no case here, so a new kind of input value needs its own case if it is not a
// four-component vector.
const char* constantNodeFor(const Value& value) {
    switch (value.type()) {
    case Value::type_bool:
        return "shader_node_bool";
    case Value::type_int:
        return "shader_node_integer";
    case Value::type_float:
        return "shader_node_number";
    case Value::type_float2:
        return "shader_node_vector2";
    case Value::type_float3:
        return "shader_node_vector3";
    default:
        return "shader_node_vector4";
    }
}

// Builds the GLSL expression that turns an output variable into a colour. Two and three component
// vectors are padded with zeros, while a bool, int or float is converted to float and repeated in
// all four components. This is why the rows write all(12) for an integer 12, but {1, -2, 3, 0} for
// a float3.
std::string asVec4(VariantValue::Type type, const std::string& variable) {
    switch (type) {
    case VariantValue::type_float2:
        return "vec4(" + variable + ", 0.0, 0.0)";
    case VariantValue::type_float3:
        return "vec4(" + variable + ", 0.0)";
    case VariantValue::type_float4:
        return variable;
    default:
        return "vec4(float(" + variable + "))";
    }
}

// One case: a node type, what to feed it and the colour expected back. Both lists may be shorter
// than what the node has: inputs past the end stay unlinked and parameters past the end keep their
// defaults.
struct Row {
    const char* name;
    const char* type;
    std::vector<std::optional<Value>> inputs;  // nullopt leaves the input unlinked
    std::vector<Value> parameters;             // in parameter order, as far as given
    // Index of the output slot to read. It selects both the type in the signature and the variable
    // name in the build result, so it must be within the node's outputs.
    std::uint32_t output;
    glm::dvec4 expected;
    // Largest absolute difference allowed in each component. A row can loosen it with a seventh
    // value, as the default posterize row does with 1/512.
    double tolerance = 1e-5;
};

// Gives the table tests their two steps: check walks the rows and run turns one row into a
// rendered colour. The noise and output node tests compare against something other than a row's
// expected colour, so they use run or the evaluator directly.
class NodeBehaviour : public test::ShaderLanguageTest {
protected:
    void SetUp() override {
        ShaderLanguageTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so an evaluator that
        // reports a problem gives this one message instead of a failure for every row.
        ASSERT_EQ(test::GlslEvaluator::instance().failure(), "");
    }

    // Builds a graph of the node under test plus one constant node per given input, generates its
    // code and renders it. The expected colour and the tolerance are not read here, so a caller
    // may leave them empty.
    static glm::dvec4 run(const Row& row) {
        ShaderGraph graph;
        id_t node = graph.addNode(row.type);
        for (std::size_t p = 0; p < row.parameters.size(); ++p) {
            graph.nodeParameter(node, static_cast<std::uint32_t>(p), row.parameters[p]);
        }
        for (std::size_t j = 0; j < row.inputs.size(); ++j) {
            // A nullopt input gets neither a source node nor a link, so the node falls back on its
            // own default for that slot. The index still advances, which keeps the later inputs on
            // their right slots.
            if (row.inputs[j]) {
                id_t source = graph.addNode(constantNodeFor(*row.inputs[j]));
                graph.nodeParameter(source, 0u, *row.inputs[j]);
                // The arguments are source node, target node, output slot of the source and input
                // slot of the target. Constant nodes are read from their output 0.
                graph.linkNodes(source, node, 0, static_cast<std::uint32_t>(j));
            }
        }
        BuildResult result;
        // The build starts from the node under test, not from an output node, so the returned code
        // ends up computing that node's output variables.
        std::string code = graph.build(result, node);
        const auto& type = ShaderGraph::nodeType(row.type);
        // A node type can have several signatures and the build picks one for this graph, so the
        // output type has to be looked up after the build. Adding two ints and adding two float2
        // values use the same node type but need different conversions in asVec4.
        auto outputType = type.signatures[result.nodeSignatures.at(node)].outputTypes[row.output];
        // The assignment is appended after the generated code because it reads a variable declared
        // there.
        code += "\nout_Color = " + asVec4(outputType, result.outputVariables.at(node)[row.output]) + ";";
        return test::GlslEvaluator::instance().evaluate(test::materialFragmentShader(result.parameterCode, code));
    }

    // Runs all rows even when some fail: the expectations are non-fatal, and the trace adds the
    // row's name to each message. All four components are compared, so the zero padding and the
    // repeated scalars of asVec4 are part of what is checked.
    static void check(const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            glm::dvec4 actual = run(row);
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(actual[c], row.expected[c], row.tolerance) << "component " << c;
            }
        }
    }
};

// These helpers fix the type as well as the number. f(3) and i(3) lead to different constant nodes
// and so can select different signatures, which means swapping one for the other changes what a
// row tests.
Value f(double x) { return Value::FloatValue(x); }
Value i(std::int64_t x) { return Value::IntValue(x); }
Value b(bool x) { return Value::BoolValue(x); }
Value f2(double x, double y) { return Value::Float2Value({x, y}); }
Value f3(double x, double y, double z) { return Value::Float3Value({x, y, z}); }
Value f4(double x, double y, double z, double w) { return Value::Float4Value({x, y, z, w}); }
// The expected colour for a scalar output, which asVec4 repeats in all four components. True reads
// back as all(1) and false as all(0).
glm::dvec4 all(double x) { return glm::dvec4(x); }

TEST_F(NodeBehaviour, Constants) {
    // Colour channels are expected to be raised to the power 2.2, while alpha passes through
    // unchanged: 0.5 becomes about 0.2176 and 0.3 stays 0.3.
    double linear = std::pow(0.5, 2.2);
    check({
        {"bool", "shader_node_bool", {}, {b(true)}, 0, all(1)},
        {"integer", "shader_node_integer", {}, {i(-12)}, 0, all(-12)},
        {"number", "shader_node_number", {}, {f(2.5)}, 0, all(2.5)},
        {"vector3", "shader_node_vector3", {}, {f3(1, -2, 3)}, 0, {1, -2, 3, 0}},
        {"colour is made linear", "shader_node_color", {}, {Value::ColorValue({0.5, 0.5, 0.5, 0.3})}, 0,
         {linear, linear, linear, 0.3}},
    });
    // Pins the computed reference to a literal number, so the colour row above does not rest on
    // the formula alone.
    EXPECT_NEAR(linear, 0.2176, 1e-4);
}

// These nodes take no inputs or parameters; the expected numbers are the vertex values that the
// test's material fragment shader supplies. A change to those values there has to be repeated
// here.
TEST_F(NodeBehaviour, Inputs) {
    check({
        {"world position", "shader_node_vertex_worldposition", {}, {}, 0, {1, 2, 3, 0}},
        {"world normal is normalised", "shader_node_vertex_worldnormal", {}, {}, 0, {0, 0, 1, 0}},
        {"texture coordinate", "shader_node_vertex_texturecoord", {}, {}, 0, {0.25, 0.75, 0, 0}},
        {"colour", "shader_node_vertex_color", {}, {}, 0, {0.1, 0.2, 0.3, 0.4}},
        {"velocity", "shader_node_vertex_velocity", {}, {}, 0, {-1, 0.5, 0, 0}},
        {"life", "shader_node_vertex_life", {}, {}, 0, all(0.5)},
        {"object id", "shader_node_vertex_objectid", {}, {}, 0, all(7)},
    });
}

TEST_F(NodeBehaviour, Arithmetic) {
    // Several rows fix the defaults of unlinked inputs: clamp limits 1.5 to 1, lerp goes halfway,
    // and smoothstep runs from 0 to 1, giving 0.25 * (3 - 1) = 0.5 at 0.5. Step takes the value
    // first and the edge second, the reverse of GLSL's step, and yields 1 at the edge itself.
    // Threshold passes a value on only when it is strictly above the first parameter, and
    // otherwise returns the second: 0.5 gives 2 but 0.7 stays 0.7.
    check({
        {"add ints", "shader_node_add", {i(7), i(5)}, {}, 0, all(12)},
        {"add float3 and default", "shader_node_add", {f3(1, 2, 3), std::nullopt}, {}, 0, all(1)},
        {"subtract float2", "shader_node_subtract", {f2(1, 2), f2(0.5, 4)}, {}, 0, {0.5, -2, 0, 0}},
        {"multiply default", "shader_node_multiply", {f(3), std::nullopt}, {}, 0, all(3)},
        {"divide", "shader_node_divide", {f(3), f(4)}, {}, 0, all(0.75)},
        {"mod", "shader_node_mod", {f(5.5), f(2)}, {}, 0, all(1.5)},
        {"pow of ints", "shader_node_pow", {i(2), i(3)}, {}, 0, all(8)},
        {"exp", "shader_node_exp", {f(0)}, {}, 0, all(1)},
        {"log", "shader_node_log", {f(1)}, {}, 0, all(0)},
        {"sign of int", "shader_node_sign", {i(-3)}, {}, 0, all(-1)},
        {"abs of float2", "shader_node_abs", {f2(-1.5, 2)}, {}, 0, {1.5, 2, 0, 0}},
        {"min", "shader_node_min", {f(2), f(-1)}, {}, 0, all(-1)},
        {"max of ints", "shader_node_max", {i(2), i(-1)}, {}, 0, all(2)},
        {"clamp with defaults", "shader_node_clamp", {f(1.5), std::nullopt, std::nullopt}, {}, 0, all(1)},
        {"clamp float3", "shader_node_clamp", {f3(-1, 0.5, 3), f3(0, 0, 0), f3(1, 1, 2)}, {}, 0, {0, 0.5, 2, 0}},
        {"lerp default factor", "shader_node_lerp", {f4(0, 0, 0, 0), f4(1, 2, 3, 4), std::nullopt}, {}, 0,
         {0.5, 1, 1.5, 2}},
        {"floor", "shader_node_floor", {f(-1.5)}, {}, 0, all(-2)},
        {"ceil", "shader_node_ceil", {f(1.25)}, {}, 0, all(2)},
        {"round", "shader_node_round", {f(1.75)}, {}, 0, all(2)},
        {"sqrt", "shader_node_sqrt", {f(9)}, {}, 0, all(3)},
        {"sin", "shader_node_sin", {f(M_PI / 2)}, {}, 0, all(1)},
        {"cos", "shader_node_cos", {f(0)}, {}, 0, all(1)},
        {"asin", "shader_node_asin", {f(1)}, {}, 0, all(M_PI / 2)},
        {"acos", "shader_node_acos", {f(1)}, {}, 0, all(0)},
        {"dot", "shader_node_dot", {f3(1, 2, 3), f3(4, 5, 6)}, {}, 0, all(32)},
        {"cross", "shader_node_cross", {f3(1, 0, 0), f3(0, 1, 0)}, {}, 0, {0, 0, 1, 0}},
        {"normalize", "shader_node_normalize", {f2(3, 4)}, {}, 0, {0.6, 0.8, 0, 0}},
        {"length", "shader_node_veclength", {f2(3, 4)}, {}, 0, all(5)},
        {"step below edge", "shader_node_step", {f(0.3), f(0.5)}, {}, 0, all(0)},
        {"step at edge", "shader_node_step", {f(0.5), f(0.5)}, {}, 0, all(1)},
        {"smoothstep", "shader_node_smoothstep", {f(0.5), std::nullopt, std::nullopt}, {}, 0, all(0.5)},
        {"threshold below", "shader_node_threshold", {f(0.3)}, {f(0.5), f(2)}, 0, all(2)},
        {"threshold at", "shader_node_threshold", {f(0.5)}, {f(0.5), f(2)}, 0, all(2)},
        {"threshold above", "shader_node_threshold", {f(0.7)}, {f(0.5), f(2)}, 0, all(0.7)},
    });
}

TEST_F(NodeBehaviour, ComparisonAndLogic) {
    // The approximate comparison is bracketed from both sides: with the default tolerance a
    // difference of 0.0005 counts as equal and 0.002 does not. The integer row sets the tolerance
    // to 1 for a difference of exactly 1, so the limit is inclusive. A branch with no predicate
    // linked behaves as if it were true and returns its second input, (1, 2).
    check({
        {"equal ints", "shader_node_equal", {i(3), i(3)}, {}, 0, all(1)},
        {"not equal floats", "shader_node_notequal", {f(3), f(3)}, {}, 0, all(0)},
        {"approximately equal", "shader_node_approxequal", {f(1), f(1.0005)}, {}, 0, all(1)},
        {"not approximately equal", "shader_node_approxequal", {f(1), f(1.002)}, {}, 0, all(0)},
        {"approximately equal ints", "shader_node_approxequal", {i(2), i(3)}, {f(1)}, 0, all(1)},
        {"less", "shader_node_less", {f(1), f(2)}, {}, 0, all(1)},
        {"less or equal", "shader_node_lessorequal", {i(2), i(2)}, {}, 0, all(1)},
        {"greater", "shader_node_greater", {f(1), f(2)}, {}, 0, all(0)},
        {"greater or equal", "shader_node_greaterorequal", {f(2), f(3)}, {}, 0, all(0)},
        {"negate", "shader_node_negate", {b(true)}, {}, 0, all(0)},
        {"and", "shader_node_and", {b(true), b(false)}, {}, 0, all(0)},
        {"or", "shader_node_or", {b(true), b(false)}, {}, 0, all(1)},
        {"xor", "shader_node_xor", {b(true), b(true)}, {}, 0, all(0)},
        {"branch default predicate", "shader_node_branch", {std::nullopt, f2(1, 2), f2(3, 4)}, {}, 0, {1, 2, 0, 0}},
        {"branch false", "shader_node_branch", {b(false), i(1), i(2)}, {}, 0, all(2)},
    });
}

// For modes 0 to 8 the resulting alpha is the product of both alphas, 0.8 * 0.5 = 0.4, whatever
// the mode does to the colour. Add and subtract are clamped to the range 0 to 1: 0.75 + 0.4 gives
// 1 and 0.25 - 0.4 gives 0. Overlay switches formula on the first colour: 0.25 gives 2 * 0.25 *
// 0.4 = 0.2, while 0.75 gives 1 - 2 * 0.25 * 0.6 = 0.7. At exactly 0.5 both formulas give 0.4.
TEST_F(NodeBehaviour, BlendModes) {
    Value a = f4(0.25, 0.75, 0.5, 0.8);
    Value c = f4(0.4, 0.4, 0.4, 0.5);
    // Takes any integer, which lets the last two rows pass 9 and -1. Values outside the known
    // modes are expected to give opaque white.
    auto mode = [](int m) { return Value::EnumValue(m); };
    check({
        {"multiply", "shader_node_blend", {a, c}, {mode(0)}, 0, {0.1, 0.3, 0.2, 0.4}},
        {"add", "shader_node_blend", {a, c}, {mode(1)}, 0, {0.65, 1, 0.9, 0.4}},
        {"subtract", "shader_node_blend", {a, c}, {mode(2)}, 0, {0, 0.35, 0.1, 0.4}},
        {"difference", "shader_node_blend", {a, c}, {mode(3)}, 0, {0.15, 0.35, 0.1, 0.4}},
        {"screen", "shader_node_blend", {a, c}, {mode(4)}, 0, {0.55, 0.85, 0.7, 0.4}},
        {"overlay", "shader_node_blend", {a, c}, {mode(5)}, 0, {0.2, 0.7, 0.4, 0.4}},
        {"overlay of opaque colours", "shader_node_blend", {f4(0.25, 0.75, 0.5, 1), f4(0.4, 0.4, 0.4, 1)}, {mode(5)},
         0, {0.2, 0.7, 0.4, 1}},
        {"lighten", "shader_node_blend", {a, c}, {mode(6)}, 0, {0.4, 0.75, 0.5, 0.4}},
        {"darken", "shader_node_blend", {a, c}, {mode(7)}, 0, {0.25, 0.4, 0.4, 0.4}},
        {"colour only", "shader_node_blend", {a, c}, {mode(8)}, 0, {0.4, 0.4, 0.4, 0.4}},
        {"unknown mode", "shader_node_blend", {a, c}, {mode(9)}, 0, {1, 1, 1, 1}},
        {"negative mode", "shader_node_blend", {a, c}, {mode(-1)}, 0, {1, 1, 1, 1}},
    });
}

TEST_F(NodeBehaviour, ColourAdjustments) {
    Value colour = f4(0.2, 0.4, 0.6, 0.5);
    // The weighted sum is 0.37192 for this colour. It is the grey that full desaturation leaves in
    // all three channels.
    double luminance = 0.2126 * 0.2 + 0.7152 * 0.4 + 0.0722 * 0.6;
    // Moves a channel away from the luminance by a factor of 1 plus the saturation input, here
    // 1.5. A channel of 0.2 becomes 0.37192 - 0.17192 * 1.5 = 0.11404, and an input of -1 makes
    // the factor 0.
    auto saturated = [&](double channel) { return luminance + (channel - luminance) * 1.5; };
    // Alpha is expected to stay as it was in every row. Brightness adds and is not clamped, so 0.6
    // + 0.5 reads back as 1.1. Exposure multiplies by 1 + 0.5, and contrast scales around the
    // middle: (0.2 - 0.5) * 1.5 + 0.5 = 0.05. Posterize rounds to the nearest step, so with 4
    // steps 0.74 * 4 = 2.96 becomes 3 and then 0.75.
    check({
        {"brightness", "shader_node_brightness", {colour, f(0.5)}, {}, 0, {0.7, 0.9, 1.1, 0.5}},
        {"brightness default", "shader_node_brightness", {colour, std::nullopt}, {}, 0, {0.2, 0.4, 0.6, 0.5}},
        {"exposure", "shader_node_exposure", {colour, f(0.5)}, {}, 0, {0.3, 0.6, 0.9, 0.5}},
        {"contrast", "shader_node_contrast", {colour, f(0.5)}, {}, 0, {0.05, 0.35, 0.65, 0.5}},
        {"saturation", "shader_node_saturation", {colour, f(0.5)}, {}, 0,
         {saturated(0.2), saturated(0.4), saturated(0.6), 0.5}},
        {"desaturated", "shader_node_saturation", {colour, f(-1)}, {}, 0, {luminance, luminance, luminance, 0.5}},
        {"posterize", "shader_node_posterize", {f4(0.26, 0.5, 0.74, 1), i(4)}, {}, 0, {0.25, 0.5, 0.75, 1}},
        {"posterize default", "shader_node_posterize", {f4(0.25, 0.5, 0.75, 1), std::nullopt}, {}, 0,
         {0.25, 0.5, 0.75, 1}, 1.0 / 512},
    });
}

// Sample k of the 100 baked samples of a linear ramp from 0 to 1, as the build takes it
// from the curve's cache.
double bakedRampSample(std::size_t cacheSize, int k) {
    // The position is rounded down to a cache entry, without interpolation. With a cache of 256
    // entries, sample 24 is 255 * 24 / 99 = 61.8, so entry 61. The cache must hold at least two
    // entries, or the division in the return statement has a zero divisor.
    auto index = static_cast<std::size_t>(std::floor(static_cast<double>(cacheSize - 1) * k / 99.0));
    return static_cast<double>(index) / static_cast<double>(cacheSize - 1);
}

TEST_F(NodeBehaviour, CurvesAndRamps) {
    // The cache sizes are read from the default parameter values, which the rows below also use
    // since they set no parameter. The expected numbers therefore follow a change of cache
    // resolution.
    std::size_t cacheSize = ShaderGraph::nodeType("shader_node_curve").parameters[0].def().valueCurve().cache().size();
    std::size_t gradientSize =
        ShaderGraph::nodeType("shader_node_colorramp").parameters[0].def().valueGradient().cache().size();
    // The gradient's sample is a colour and is made linear with the same power of 2.2 as the
    // colour node; the curve's samples are plain numbers and are compared as they are.
    double ramp = std::pow(bakedRampSample(gradientSize, 49), 2.2);
    // The lookup scales the input by 99 and drops the fraction: 0.25 * 99 = 24.75 takes sample 24
    // and 0.5 * 99 = 49.5 takes sample 49. The expected values are thus slightly below the input.
    check({
        {"curve at 0.25 takes sample 24", "shader_node_curve", {f(0.25)}, {}, 0, all(bakedRampSample(cacheSize, 24))},
        {"curve at 1", "shader_node_curve", {f(1)}, {}, 0, all(1)},
        {"curve above 1 is clamped", "shader_node_curve", {f(3)}, {}, 0, all(1)},
        {"curve below 0 is clamped", "shader_node_curve", {f(-2)}, {}, 0, all(0)},
        {"colour ramp at 0.5 takes sample 49", "shader_node_colorramp", {f(0.5)}, {}, 0, {ramp, ramp, ramp, 1}},
    });
}

TEST_F(NodeBehaviour, TextureCoordinates) {
    auto origin = [](int o) { return Value::EnumValue(o); };
    Value uv = f2(0.5, 0.5);
    // Twirl rotates a point around (0.5, 0.5) by the strength times its distance from there. At
    // (0.75, 0.5) the distance is 0.25, so a strength of 2 pi gives a quarter turn and lands on
    // (0.5, 0.75).
    double turn = 2.0 * M_PI;
    // With uv at the middle of a cell, column 1 of 4 gives (1 + 0.5) / 4 = 0.375 and row 0 of 2
    // gives 0.25. A right origin counts columns from the other side, so the column becomes 2 and u
    // is 0.625; a top origin does the same for rows, giving v = 0.75. Tiling multiplies before the
    // offset is added: 0.25 * 2 + 0.1 = 0.6.
    check({
        // Frame 9 of 4 x 2 cells is cell 1: i = 1, j = 0.
        {"sprite sheet bottom left", "shader_node_spritesheet", {uv, i(9), i(4), i(2)}, {origin(0)}, 0,
         {0.375, 0.25, 0, 0}},
        {"sprite sheet bottom right", "shader_node_spritesheet", {uv, i(9), i(4), i(2)}, {origin(1)}, 0,
         {0.625, 0.25, 0, 0}},
        {"sprite sheet top left", "shader_node_spritesheet", {uv, i(9), i(4), i(2)}, {origin(2)}, 0,
         {0.375, 0.75, 0, 0}},
        {"sprite sheet top right", "shader_node_spritesheet", {uv, i(9), i(4), i(2)}, {origin(3)}, 0,
         {0.625, 0.75, 0, 0}},
        {"sprite sheet unknown origin", "shader_node_spritesheet", {uv, i(9), i(4), i(2)}, {origin(4)}, 0,
         {0.5, 0.5, 0, 0}},
        // Operands that would divide by zero or take % of a negative number are clamped:
        // at least one row and column, no frame below 0.
        {"sprite sheet of no rows or columns", "shader_node_spritesheet", {uv, i(9), i(0), i(-3)}, {origin(0)}, 0,
         {0.5, 0.5, 0, 0}},
        {"sprite sheet at a negative frame", "shader_node_spritesheet", {uv, i(-5), i(4), i(2)}, {origin(0)}, 0,
         {0.125, 0.25, 0, 0}},
        {"sprite sheet defaults", "shader_node_spritesheet", {f2(0.3, 0.6), std::nullopt, std::nullopt, std::nullopt},
         {}, 0, {0.3, 0.6, 0, 0}},
        {"tiling and offset", "shader_node_tilingoffset", {f2(0.25, 0.5), f2(2, 3), f2(0.1, 0.2)}, {}, 0,
         {0.6, 1.7, 0, 0}},
        {"tiling defaults", "shader_node_tilingoffset", {f2(0.25, 0.5), std::nullopt, std::nullopt}, {}, 0,
         {0.25, 0.5, 0, 0}},
        {"twirl a quarter turn", "shader_node_twirl", {f2(0.75, 0.5), f(turn)}, {}, 0, {0.5, 0.75, 0, 0}},
        {"twirl of nothing", "shader_node_twirl", {f2(0.3, 0.9), std::nullopt}, {}, 0, {0.3, 0.9, 0, 0}},
        {"circle mask centre", "shader_node_circlemask", {uv, std::nullopt, std::nullopt}, {}, 0, all(1)},
        {"circle mask edge", "shader_node_circlemask", {f2(0.65, 0.5), std::nullopt, std::nullopt}, {}, 0, all(0.5)},
        {"circle mask outside", "shader_node_circlemask", {f2(0.9, 0.5), std::nullopt, std::nullopt}, {}, 0, all(0)},
    });
}

TEST_F(NodeBehaviour, TextureSampling) {
    auto image = Value::ImageResourceValue("sheet");
    // The colour expected when the evaluator's coordinate texture is read at (u, v): red and green
    // hold the centre of the texel that contains the point. With 8 texels per side, 0.3 would fall
    // in texel 2 and read back as 2.5 / 8 = 0.3125.
    auto texel = [](double u, double v) {
        auto centre = [](double x) { return (std::floor(x * test::GlslEvaluator::coordinateTextureSize) + 0.5) *
                                            coordinateTexel; };
        return glm::dvec4(centre(u), centre(v), 0, 1);
    };
    // Off the middle of the cell on purpose of the arithmetic: a cell that was mirrored, not just
    // moved, would read 0.7 of the way across and give another texel.
    Value uv = f2(0.3, 0.3);
    // Here the columns, rows and origin are parameters 1 to 3 after the image, while the sprite
    // sheet coordinate node takes columns and rows as inputs. An unknown origin is expected to
    // give white instead of a sample.
    check({
        {"image", "shader_node_texture_image", {f2(0.3, 0.6)}, {image}, 0, texel(0.3, 0.6)},
        // 4 x 2 cells, frame 9: (0.25, 0) + (0.25, 0.5) x uv, or (0.25, 0.5) + ... from the top.
        {"sheet bottom left", "shader_node_texture_spritesheet", {uv, i(9)},
         {image, i(4), i(2), Value::EnumValue(0)}, 0, texel(0.325, 0.15)},
        {"sheet top left", "shader_node_texture_spritesheet", {uv, i(9)}, {image, i(4), i(2), Value::EnumValue(2)}, 0,
         texel(0.325, 0.65)},
        {"sheet top right", "shader_node_texture_spritesheet", {uv, i(9)}, {image, i(4), i(2), Value::EnumValue(3)},
         0, texel(0.575, 0.65)},
        {"sheet unknown origin", "shader_node_texture_spritesheet", {uv, i(9)},
         {image, i(4), i(2), Value::EnumValue(7)}, 0, all(1)},
        {"sheet of one cell", "shader_node_texture_spritesheet", {uv, std::nullopt}, {image}, 0, texel(0.3, 0.3)},
    });
}

TEST_F(NodeBehaviour, FrameAnimation) {
    // Four frames at 2.5 reach frame 10. Looping takes 10 mod 4 = 2, and without looping the
    // result stops at the last frame, 3. The start frame is added after wrapping, so a start of 5
    // gives 2 + 5 = 7. Inside the run the fraction is dropped: 0.6 * 4 = 2.4 gives 2.
    check({
        {"looping", "shader_node_frameanimation", {f(2.5), f(1), i(4), i(0), b(true)}, {}, 0, all(2)},
        {"clamped", "shader_node_frameanimation", {f(2.5), f(1), i(4), i(0), b(false)}, {}, 0, all(3)},
        {"start frame added", "shader_node_frameanimation", {f(2.5), f(1), i(4), i(5), b(true)}, {}, 0, all(7)},
        {"within the run", "shader_node_frameanimation", {f(0.6), f(1), i(4), i(0), b(false)}, {}, 0, all(2)},
        {"defaults", "shader_node_frameanimation", {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {}, 0, all(0)},
    });
}

TEST_F(NodeBehaviour, SplitAndMerge) {
    // The split rows read outputs other than 0, so they also cover the slot order x, y, z, w.
    // Feeding a float4 to the three-way split is allowed and keeps x in place, and an unlinked
    // merge input counts as 0.
    check({
        {"split2 y", "shader_node_split2", {f2(1, 2)}, {}, 1, all(2)},
        {"split3 z", "shader_node_split3", {f3(1, 2, 3)}, {}, 2, all(3)},
        {"split4 w", "shader_node_split4", {f4(1, 2, 3, 4)}, {}, 3, all(4)},
        {"split3 of float4 narrows", "shader_node_split3", {f4(1, 2, 3, 4)}, {}, 0, all(1)},
        {"merge2", "shader_node_merge2", {f(1), f(2)}, {}, 0, {1, 2, 0, 0}},
        {"merge3 default", "shader_node_merge3", {f(1), std::nullopt, f(3)}, {}, 0, {1, 0, 3, 0}},
        {"merge4", "shader_node_merge4", {f(1), f(2), f(3), f(4)}, {}, 0, {1, 2, 3, 4}},
    });
}

// Octaves sum noise at growing frequency and shrinking amplitude; the reference is the
// same noise function summed by hand in the same shader.
TEST_F(NodeBehaviour, NoiseOctaves) {
    struct NoiseRow {
        const char* type;
        Value position;
        // A GLSL expression with the octaves written out. Its numbers must be kept in step with
        // the inputs passed to run below.
        const char* reference;
    };
    const NoiseRow rows[] = {
        {"shader_node_noise1d", f(0.3), "2.0 * noise1d(0.3 * 1.5) + 1.0 * noise1d(0.3 * 4.5) + 0.5 * noise1d(0.3 * 13.5)"},
        {"shader_node_noise2d", f2(0.3, 0.7),
         "2.0 * noise2d(vec2(0.3, 0.7) * 1.5) + 1.0 * noise2d(vec2(0.3, 0.7) * 4.5) + "
         "0.5 * noise2d(vec2(0.3, 0.7) * 13.5)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // Amplitude 2 is multiplied by 0.5 and frequency 1.5 by 3 from one octave to the next, so
        // three octaves use amplitudes 2, 1, 0.5 and frequencies 1.5, 4.5, 13.5. The expected
        // colour is left empty because run ignores it.
        glm::dvec4 actual = run({row.type, row.type, {row.position, f(2), f(1.5), f(0.5), f(3)}, {i(3)}, 0, {}});
        glm::dvec4 reference = test::GlslEvaluator::instance().evaluate(
            test::materialFragmentShader("", std::string("out_Color = vec4(") + row.reference + ");"));
        EXPECT_NEAR(actual.x, reference.x, 1e-5);
        // Without this, a noise function that returned 0 everywhere would satisfy the comparison
        // above.
        EXPECT_NE(actual.x, 0.0);
    }
}

TEST_F(NodeBehaviour, OutputNodeWritesMaterialOutputs) {
    ShaderGraph graph;
    // The output node must be added first: the links and the build call below refer to it by the
    // literal id 0.
    graph.addNode("shader_node_output");
    id_t colour = graph.addNode("shader_node_vector4");
    graph.nodeParameter(colour, 0u, f4(0.1, 0.2, 0.3, 1));
    // Input 0 of the output node takes the colour and input 1, linked further down, the emission.
    graph.linkNodes(colour, 0, 0, 0);
    id_t emission = graph.addNode("shader_node_vector3");
    graph.nodeParameter(emission, 0u, f3(0.5, 0.25, 0));
    graph.linkNodes(emission, 0, 0, 1);
    BuildResult result;
    // The returned string is not needed here, since the output node writes the material's outputs
    // itself in result.mainCode. No assignment to out_Color is appended, unlike in run.
    graph.build(result, 0);
    // The test shader adds emission scaled by roughness + metallic: 0.5 + 0 by default.
    glm::dvec4 actual =
        test::GlslEvaluator::instance().evaluate(test::materialFragmentShader(result.parameterCode, result.mainCode));
    // Colour plus half the emission: 0.1 + 0.5 * 0.5 = 0.35 in red, 0.2 + 0.25 * 0.5 = 0.325 in
    // green, and blue keeps 0.3 because its emission is 0.
    EXPECT_NEAR(actual.r, 0.35, 1e-5);
    EXPECT_NEAR(actual.g, 0.325, 1e-5);
    EXPECT_NEAR(actual.b, 0.3, 1e-5);
    EXPECT_NEAR(actual.a, 1.0, 1e-5);
}

}
}
