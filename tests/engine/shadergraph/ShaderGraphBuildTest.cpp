/*
 * Builds small shader graphs and compares the GLSL text, the recorded names and the errors with
 * exact expectations. A test adds nodes, links them, sets parameters, then builds from one node
 * into a BuildResult, which collects code, variable names, chosen signatures, textures and the
 * variable counter. Node ids count up from 0 in the order of the addNode calls, and uniform names
 * and links to the output node rely on them, so moving an addNode call can change the expected
 * text. Graphs that must fail go through buildFailure; faulty stored graphs come from a node map
 * edited or constructed directly.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "tests/support/ShaderLanguageFixture.h"
#include "engine/common/StringUtil.h"

namespace emberlume {
namespace {

using test::ShaderLanguageTest;
using BuildResult = ShaderGraph::BuildResult;
using Value = VariantParameter::Value;

// The slot an exception carries when the failure concerns the node itself and not one of its
// inputs.
constexpr std::uint32_t wholeNode = id_t::nullValue;

// Output node 0 whose colour comes from a colour node 1, the material of the worked example.
ShaderGraph colourMaterial(bool parameterNode) {
    ShaderGraph graph;
    // The output node has to be added first: it then gets id 0, which the link below and the
    // default build target use as a literal.
    graph.addNode("shader_node_output");
    id_t colour = graph.addNode("shader_node_color");
    graph.nodeParameterNode(colour, parameterNode);
    // The arguments are source node, target node, output slot of the source and input slot of the
    // target. Input 0 of the output node is the colour, 1 the emission, 2 the roughness and 3 the
    // metallic value.
    graph.linkNodes(colour, 0, 0, 0);
    return graph;
}

// Builds into a throwaway result and hands back a copy of the exception, so that a test can check
// its message, node and slot. Only a BuildException is caught; another exception type passes
// through to the test.
ShaderGraph::BuildException buildFailure(const ShaderGraph& graph, id_t nodeId = 0) {
    BuildResult result;
    try {
        graph.build(result, nodeId);
    } catch (const ShaderGraph::BuildException& e) {
        return e;
    }
    // This records a failure without ending the test. The caller then goes on with the placeholder
    // below, whose message is empty, so its own expectations are still evaluated.
    ADD_FAILURE() << "build succeeded";
    return ShaderGraph::BuildException("", id_t(), 0);
}

// Counts occurrences that do not overlap, since the search resumes behind each match. The pattern
// must not be empty, or the search would stay at one position.
std::size_t countOf(const std::string& text, const std::string& pattern) {
    std::size_t count = 0;
    for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + pattern.size())) {
        ++count;
    }
    return count;
}

// --- The worked example ---

TEST_F(ShaderLanguageTest, WorkedExampleIsByteExact) {
    ShaderGraph graph = colourMaterial(false);
    BuildResult result;
    std::string text = graph.build(result, 0);

    // Each node's code starts with a line break and ends without one, so the text opens with an
    // empty line and has no break after the last statement. The three inputs left unlinked appear
    // with their defaults.
    const std::string expected =
        "\n"
        "vec4 v_0 = toLinearColor(vec4(1.000000, 1.000000, 1.000000, 1.000000));\n"
        "out_Color = v_0;\n"
        "out_Emission = vec3(0.000000, 0.000000, 0.000000);\n"
        "out_Roughness = 0.500000;\n"
        "out_Metallic = 0.000000;";
    EXPECT_EQ(result.mainCode, expected);
    // For node 0 the returned text and mainCode are the same.
    EXPECT_EQ(text, expected);
    EXPECT_EQ(result.parameterCode, "");
    EXPECT_TRUE(result.textureResourceIds.empty());
    EXPECT_TRUE(result.parameterNames.empty());
    EXPECT_EQ(result.outputVariables.at(1), std::vector<std::string>{"v_0"});
    // The output node has an entry with an empty list; at() would throw if the entry were absent.
    EXPECT_TRUE(result.outputVariables.at(0).empty());
    EXPECT_EQ(result.nodeSignatures.at(0), 0u);
    EXPECT_EQ(result.nodeSignatures.at(1), 0u);
    EXPECT_EQ(result.builtNodes, (std::unordered_set<id_t>{0, 1}));
    // The counter holds the next free number. The colour node took v_0 and moved it on by two; the
    // output node declares no variable and leaves it alone.
    EXPECT_EQ(result.variableCounter, 2u);
}

TEST_F(ShaderLanguageTest, WorkedExampleWithParameterNodeDeclaresUniform) {
    ShaderGraph graph = colourMaterial(true);
    BuildResult result;
    graph.build(result, 0);

    // The uniform name is made of p_, the node type, the node id and a final 0, here for node 1.
    // The id keeps two nodes of one type apart.
    EXPECT_EQ(result.parameterCode, "vec4 p_shader_node_color_1_0;\n");
    // The conversion stays in the shader and wraps the uniform, so the uniform takes the same
    // unconverted colour that the constant would have held.
    EXPECT_NE(result.mainCode.find("\nvec4 v_0 = toLinearColor(p_shader_node_color_1_0);\n"), std::string::npos)
        << result.mainCode;
    EXPECT_EQ(result.parameterNames, (std::unordered_map<id_t, std::string>{{1, "p_shader_node_color_1_0"}}));
}

TEST_F(ShaderLanguageTest, NumberParameterNodeUniformName) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    // These four nodes only use up the ids 1 to 4. Nothing links to them, so they add no code and
    // the number node still gets v_0.
    for (int i = 0; i < 4; ++i) {
        graph.addNode("shader_node_vertex_life");
    }
    id_t number = graph.addNode("shader_node_number");
    // The uniform name expected below contains this id.
    ASSERT_EQ(number.value(), 5u);
    graph.nodeParameterNode(number, true);
    graph.linkNodes(number, 0, 0, 2);
    BuildResult result;
    graph.build(result, 0);
    EXPECT_EQ(result.parameterCode, "float p_shader_node_number_5_0;\n");
    EXPECT_NE(result.mainCode.find("float v_0 = p_shader_node_number_5_0;"), std::string::npos) << result.mainCode;
}

// --- Results and post-order ---

TEST_F(ShaderLanguageTest, GraphWithoutNodeZeroBuildsNothing) {
    ShaderGraph graph;
    BuildResult result;
    // Leftovers are planted to show that a build of node 0 clears the result before it finds that
    // the node does not exist. The missing node gives an empty text, not an exception.
    result.mainCode = "stale";
    result.variableCounter = 7;
    result.builtNodes.insert(3);
    EXPECT_EQ(graph.build(result, 0), "");
    EXPECT_EQ(result.mainCode, "");
    EXPECT_EQ(result.variableCounter, 0u);
    EXPECT_TRUE(result.builtNodes.empty());
}

TEST_F(ShaderLanguageTest, BuildOfNodeZeroStartsFromEmptyResult) {
    ShaderGraph graph = colourMaterial(true);
    BuildResult result;
    graph.build(result, 0);
    // The second build clears what the first one left. Without that, the counter would carry on
    // from 2 and the uniform could be declared twice in parameterCode.
    graph.build(result, 0);
    EXPECT_EQ(result.parameterCode, "vec4 p_shader_node_color_1_0;\n");
    EXPECT_EQ(result.variableCounter, 2u);
    EXPECT_EQ(countOf(result.mainCode, "toLinearColor"), 1u);
}

// Clearing is tied to node 0. A build of another node continues in the given result, which lets
// its variable numbers follow those already in use.
TEST_F(ShaderLanguageTest, BuildOfOtherNodeKeepsWhatResultHolds) {
    ShaderGraph graph = colourMaterial(false);
    id_t life = graph.addNode("shader_node_vertex_life");
    BuildResult result;
    graph.build(result, 0);
    std::string text = graph.build(result, life);
    // The first build used v_0 and left the counter at 2, so this node gets v_2 and the counter
    // ends at 4. The returned text covers only the newly generated code.
    EXPECT_EQ(text, "\nfloat v_2 = v_Life;");
    EXPECT_EQ(result.variableCounter, 4u);
    EXPECT_TRUE(result.builtNodes.contains(0));
    EXPECT_TRUE(result.builtNodes.contains(life));
    EXPECT_EQ(graph.build(result, 1), "\nvec4 v_4 = toLinearColor(vec4(1.000000, 1.000000, 1.000000, 1.000000));")
        << "an already built node is generated again only when asked for directly";
}

// One node feeds both inputs of the add node and also the output node. It is declared once as v_0,
// ahead of its first user, and the three places read that variable.
TEST_F(ShaderLanguageTest, SharedNodeIsGeneratedOnce) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t add = graph.addNode("shader_node_add");
    graph.linkNodes(life, add, 0, 0);
    graph.linkNodes(life, add, 0, 1);
    graph.linkNodes(add, 0, 0, 2);
    graph.linkNodes(life, 0, 0, 3);
    BuildResult result;
    graph.build(result, 0);
    EXPECT_EQ(result.mainCode,
              "\nfloat v_0 = v_Life;\nfloat v_2 = v_0 + v_0;\n"
              "out_Color = vec4(0.000000, 0.000000, 0.000000, 1.000000);\n"
              "out_Emission = vec3(0.000000, 0.000000, 0.000000);\n"
              "out_Roughness = v_2;\nout_Metallic = v_0;");
}

// The sources are built in the order of the output node's inputs, and each single output moves the
// counter by two: v_0, v_2, v_4, with 6 as the next free number.
TEST_F(ShaderLanguageTest, VariablesAdvanceByTwoPerOutput) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t first = graph.addNode("shader_node_vertex_color");
    id_t second = graph.addNode("shader_node_vertex_velocity");
    id_t third = graph.addNode("shader_node_vertex_life");
    graph.linkNodes(first, 0, 0, 0);
    graph.linkNodes(second, 0, 0, 1);
    graph.linkNodes(third, 0, 0, 2);
    BuildResult result;
    graph.build(result, 0);
    EXPECT_EQ(result.outputVariables.at(first), std::vector<std::string>{"v_0"});
    EXPECT_EQ(result.outputVariables.at(second), std::vector<std::string>{"v_2"});
    EXPECT_EQ(result.outputVariables.at(third), std::vector<std::string>{"v_4"});
    EXPECT_EQ(result.variableCounter, 6u);
}

TEST_F(ShaderLanguageTest, TwoOutputsTakeConsecutiveEvenNumbers) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t vector = graph.addNode("shader_node_vector2");
    id_t split = graph.addNode("shader_node_split2");
    graph.linkNodes(vector, split, 0, 0);
    // Output slot 1 of the split node goes to the roughness. The slot selects from the node's list
    // of variables, so the output node reads v_4, the y component, and not v_2.
    graph.linkNodes(split, 0, 1, 2);
    BuildResult result;
    graph.build(result, 0);
    EXPECT_EQ(result.outputVariables.at(vector), std::vector<std::string>{"v_0"});
    EXPECT_EQ(result.outputVariables.at(split), (std::vector<std::string>{"v_2", "v_4"}));
    EXPECT_NE(result.mainCode.find("float v_2 = v_0.x;\nfloat v_4 = v_0.y;"), std::string::npos);
    EXPECT_NE(result.mainCode.find("out_Roughness = v_4;"), std::string::npos);
}

// --- Signature choice and casts ---

struct SignatureCase {
    const char* name;
    const char* sourceA;  // empty: input a stays unlinked
    const char* sourceB;
    // Index into the signatures of the add node: in these rows 0 is int, 1 is float and 3 is
    // float3.
    std::uint32_t expectedSignature;
    // Looked for as a part of the text, because the code of the source nodes comes before it.
    const char* expectedLine;
};

TEST_F(ShaderLanguageTest, AddNodeChoosesSignatureAndCasts) {
    // The variable number on the left depends on how many sources are linked, as each of them is
    // built first and uses two numbers. With two sources the sum is v_4, with one it is v_2 and
    // with none v_0.
    const SignatureCase cases[] = {
        {"float3 and default float take float", "shader_node_vector3", "", 1, "float v_2 = v_0.x + 0.000000;"},
        {"float3 on both take float3", "shader_node_vector3", "shader_node_vector3", 3, "vec3 v_4 = v_0 + v_2;"},
        {"int and default float take int, default cast", "shader_node_integer", "", 0,
         "int v_2 = v_0 + int(0.000000);"},
        // The float signature would widen input b and so fits it worse than the int one.
        {"float and int take int, float narrowed", "shader_node_number", "shader_node_integer", 0,
         "int v_4 = int(v_0) + v_2;"},
        {"bool widened into int", "shader_node_bool", "shader_node_integer", 0, "int v_4 = int(v_0) + v_2;"},
        {"float4 and float narrowed", "shader_node_vector4", "shader_node_number", 1, "float v_4 = v_0.x + v_2;"},
        {"both defaults take float", "", "", 1, "float v_0 = 0.000000 + 0.000000;"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ShaderGraph graph;
        id_t add = graph.addNode("shader_node_add");
        if (*row.sourceA) {
            graph.linkNodes(graph.addNode(row.sourceA), add, 0, 0);
        }
        if (*row.sourceB) {
            graph.linkNodes(graph.addNode(row.sourceB), add, 0, 1);
        }
        BuildResult result;
        std::string text = graph.build(result, add);
        EXPECT_EQ(result.nodeSignatures.at(add), row.expectedSignature);
        EXPECT_NE(text.find(row.expectedLine), std::string::npos) << text;
    }
}

// The search returns the index of the chosen signature and fills the vector with one grade per
// input. It reads the types of linked inputs from the result, so their source nodes have to be
// built beforehand.
TEST_F(ShaderLanguageTest, FindNodeSignatureReportsGrades) {
    using TypeMatch = ShaderGraph::TypeMatch;
    ShaderGraph graph;
    id_t vector = graph.addNode("shader_node_vector3");
    id_t add = graph.addNode("shader_node_add");
    graph.linkNodes(vector, add, 0, 0);
    BuildResult result;
    graph.build(result, vector);
    std::vector<TypeMatch> matches;
    EXPECT_EQ(graph.findNodeSignature(result, graph.node(add), matches), 1u);
    // The float signature wins: the float3 source has to be narrowed to its x component, while the
    // unlinked second input has a float default that fits exactly.
    EXPECT_EQ(matches, (std::vector<TypeMatch>{TypeMatch::narrowing, TypeMatch::exact}));

    ShaderGraph cross;
    id_t vector2 = cross.addNode("shader_node_vector2");
    id_t crossNode = cross.addNode("shader_node_cross");
    cross.linkNodes(vector2, crossNode, 0, 0);
    cross.linkNodes(vector2, crossNode, 0, 1);
    BuildResult crossResult;
    cross.build(crossResult, vector2);
    // The cross node works on float3, and a float2 is neither widened nor narrowed to that. The
    // vector of grades is reused from above and again holds exactly two entries, so old grades are
    // replaced and not added to.
    EXPECT_EQ(cross.findNodeSignature(crossResult, cross.node(crossNode), matches), ShaderGraph::notFound);
    EXPECT_EQ(matches, (std::vector<TypeMatch>{TypeMatch::noMatch, TypeMatch::noMatch}));
}

TEST_F(ShaderLanguageTest, FindNodeSignatureNeedsBuiltSources) {
    using TypeMatch = ShaderGraph::TypeMatch;
    ShaderGraph graph;
    id_t vector = graph.addNode("shader_node_vector3");
    id_t add = graph.addNode("shader_node_add");
    graph.linkNodes(vector, add, 0, 0);
    std::vector<TypeMatch> matches;
    // An empty result has no record of the linked source. That is a wrong order of calls and
    // throws, which keeps it distinct from notFound, the answer for types that do not fit.
    EXPECT_THROW(graph.findNodeSignature(BuildResult(), graph.node(add), matches), std::out_of_range);
}

TEST_F(ShaderLanguageTest, OneSignatureNodeCasts) {
    // merge3 takes floats only; normalize takes float2 to float4, output node float4 colour.
    ShaderGraph widening;
    id_t life = widening.addNode("shader_node_vertex_life");
    id_t normalize = widening.addNode("shader_node_cross");
    widening.linkNodes(life, normalize, 0, 0);
    widening.linkNodes(life, normalize, 0, 1);
    BuildResult result;
    // The scalar is widened by the one-argument vec3 constructor, which copies it into the three
    // components. The cast is written wherever the input is used; no extra variable is made for
    // it.
    EXPECT_NE(widening.build(result, normalize).find("vec3 v_2 = cross(vec3(v_0), vec3(v_0));"), std::string::npos);

    ShaderGraph narrowing;
    id_t colour = narrowing.addNode("shader_node_vertex_color");
    id_t sine = narrowing.addNode("shader_node_threshold");
    narrowing.linkNodes(colour, sine, 0, 0);
    BuildResult narrowResult;
    // A colour is narrowed to its first component, again at both uses of the input. The two zeros
    // are the node's parameters: the limit to compare with and the value to put in its place.
    EXPECT_NE(narrowing.build(narrowResult, sine).find("float v_2 = v_0.x <= 0.000000 ? 0.000000 : v_0.x;"),
              std::string::npos);
}

TEST_F(ShaderLanguageTest, UnlinkedDefaultIsCastToChosenSignature) {
    // A float3 true input and a float3 false input choose the float3 branch; the predicate
    // default stays a bool. The output node's float default roughness meets a float4 output.
    ShaderGraph graph;
    id_t vector = graph.addNode("shader_node_vector3");
    id_t normalize = graph.addNode("shader_node_lerp");
    graph.linkNodes(vector, normalize, 0, 0);
    graph.linkNodes(vector, normalize, 0, 1);
    BuildResult result;
    std::string text = graph.build(result, normalize);
    // The two linked float3 inputs decide the signature. The third input is unlinked, and its
    // default 0.5 is written as a plain float, which mix accepts beside vectors.
    EXPECT_EQ(result.nodeSignatures.at(normalize), 2u);
    EXPECT_NE(text.find("vec3 v_2 = mix(v_0, v_0, 0.500000);"), std::string::npos) << text;

    ShaderGraph frames;
    id_t number = frames.addNode("shader_node_number");
    id_t animation = frames.addNode("shader_node_frameanimation");
    frames.linkNodes(number, animation, 0, 2);
    BuildResult framesResult;
    text = frames.build(framesResult, animation);
    EXPECT_NE(text.find("int v_2 = 0;"), std::string::npos) << text;
    // The linked float is cast to int to suit the input, and the expression around it turns the
    // int back to float, so a fraction is dropped on the way.
    EXPECT_NE(text.find("float(int(v_0))"), std::string::npos) << text;
}

TEST_F(ShaderLanguageTest, MismatchedVectorFailsSignature) {
    ShaderGraph graph;
    id_t vector = graph.addNode("shader_node_vector2");
    id_t cross = graph.addNode("shader_node_cross");
    graph.linkNodes(vector, cross, 0, 0);
    graph.linkNodes(vector, cross, 0, 1);
    auto error = buildFailure(graph, cross);
    EXPECT_STREQ(error.what(), "No matching node signature found");
    EXPECT_EQ(error.node(), cross);
    // No single input is to blame when no signature fits, so the error names the node but no slot.
    EXPECT_EQ(error.slot(), wholeNode);
}

TEST_F(ShaderLanguageTest, IntegerPowBuildsAsFloat) {
    ShaderGraph graph;
    id_t integer = graph.addNode("shader_node_integer");
    id_t pow = graph.addNode("shader_node_pow");
    graph.linkNodes(integer, pow, 0, 0);
    graph.linkNodes(integer, pow, 0, 1);
    BuildResult result;
    // The pow function of GLSL has no integer form. Both ints are therefore widened to float, and
    // the node's own variable is a float as well.
    EXPECT_NE(graph.build(result, pow).find("float v_2 = pow(float(v_0), float(v_0));"), std::string::npos);
}

// --- Constants ---

TEST_F(ShaderLanguageTest, ParameterConstantsUseFixedNotation) {
    struct Row {
        const char* name;
        const char* type;
        Value value;
        const char* expectedLine;
    };
    // Floating point values are written with six digits after the point and without an exponent:
    // one third becomes 0.333333 and 1e9 is written out in full. Whole numbers such as 1 keep
    // their decimals, so GLSL reads them as floats.
    const Row rows[] = {
        {"float half", "shader_node_number", Value::FloatValue(0.5), "float v_0 = 0.500000;"},
        {"float negative", "shader_node_number", Value::FloatValue(-2.0), "float v_0 = -2.000000;"},
        {"float rounds to six digits", "shader_node_number", Value::FloatValue(1.0 / 3.0), "float v_0 = 0.333333;"},
        {"int", "shader_node_integer", Value::IntValue(-42), "int v_0 = -42;"},
        {"bool true", "shader_node_bool", Value::BoolValue(true), "bool v_0 = true;"},
        {"bool false", "shader_node_bool", Value::BoolValue(false), "bool v_0 = false;"},
        {"float2", "shader_node_vector2", Value::Float2Value({1.5, -0.25}), "vec2 v_0 = vec2(1.500000, -0.250000);"},
        {"float3", "shader_node_vector3", Value::Float3Value({1, 2, 3}),
         "vec3 v_0 = vec3(1.000000, 2.000000, 3.000000);"},
        {"float4", "shader_node_vector4", Value::Float4Value({1, 2, 3, 4}),
         "vec4 v_0 = vec4(1.000000, 2.000000, 3.000000, 4.000000);"},
        {"color", "shader_node_color", Value::ColorValue({1, 0, 0.5, 1}),
         "vec4 v_0 = toLinearColor(vec4(1.000000, 0.000000, 0.500000, 1.000000));"},
        {"large float", "shader_node_number", Value::FloatValue(1e9), "float v_0 = 1000000000.000000;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShaderGraph graph;
        id_t node = graph.addNode(row.type);
        graph.nodeParameter(node, 0u, row.value);
        BuildResult result;
        // The whole text is compared, so a stray extra statement would fail the row too.
        EXPECT_EQ(graph.build(result, node), std::string("\n") + row.expectedLine);
    }
}

// A decimal comma in the process's C or C++ locale must not reach the GLSL text.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    // Together with groups of three digits, a stream that followed this locale would write 1234.5
    // with six decimals as 1.234,500000.
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(ShaderLanguageTest, FixedNotationIgnoresProcessLocale) {
    // The locale object takes ownership of the facet and deletes it with its last user, so no
    // delete is needed here. The former global locale is kept so that it can be put back.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Present only where the locale is installed; the C++ locale above is always in effect.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ShaderGraph graph;
    id_t node = graph.addNode("shader_node_vector2");
    // 1234.5 has enough digits for both a thousands separator and a decimal comma to show up.
    graph.nodeParameter(node, 0u, Value::Float2Value({1234.5, -0.25}));
    BuildResult result;
    std::string text = graph.build(result, node);
    // Both locales are global to the process, so they are put back before the comparison and later
    // tests do not inherit them.
    std::setlocale(LC_NUMERIC, "C");
    std::locale::global(previous);
    EXPECT_EQ(text, "\nvec2 v_0 = vec2(1234.500000, -0.250000);");
}

TEST_F(ShaderLanguageTest, EnumParameterIsItsOptionIndex) {
    ShaderGraph graph;
    id_t a = graph.addNode("shader_node_vertex_color");
    id_t blend = graph.addNode("shader_node_blend");
    // The inputs of a blend node have no defaults, so both must be linked; one colour node can
    // serve the two.
    graph.linkNodes(a, blend, 0, 0);
    graph.linkNodes(a, blend, 0, 1);
    graph.nodeParameter(blend, "shader_param_mode", Value::EnumValue(5));
    BuildResult result;
    // The option is written as a plain int, with no name or check of the option in the text.
    EXPECT_NE(graph.build(result, blend).find("int l_mode = 5;"), std::string::npos);
}

TEST_F(ShaderLanguageTest, UnwritableNumbersFailTheBuild) {
    struct Row {
        const char* name;
        const char* type;
        Value value;
    };
    // The limits are those of GLSL types. 1e39 fits a double but not a float, whose largest value
    // is about 3.4e38, and it stands second to show that later components are checked. GLSL has no
    // negative literals: the lowest int would be a minus applied to 2147483648, which is one more
    // than the largest int.
    const Row rows[] = {
        {"NaN", "shader_node_number", Value::FloatValue(std::nan(""))},
        {"infinity", "shader_node_number", Value::FloatValue(HUGE_VAL)},
        {"beyond single precision", "shader_node_vector2", Value::Float2Value({0.0, 1e39})},
        {"int beyond 32 bits", "shader_node_integer", Value::IntValue(5000000000)},
        {"most negative int", "shader_node_integer", Value::IntValue(-2147483648LL)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShaderGraph graph;
        id_t node = graph.addNode(row.type);
        graph.nodeParameter(node, 0u, row.value);
        auto error = buildFailure(graph, node);
        // The rows share only this part of the message, so the check serves floats and ints alike.
        EXPECT_NE(std::string(error.what()).find("outside the GLSL"), std::string::npos) << error.what();
        EXPECT_EQ(error.node(), node);
    }
}

// --- Curves and gradients ---

TEST_F(ShaderLanguageTest, CurveBakesOneHundredSamples) {
    Curve<double> curve(CurveInterpolation::linear);
    curve.addPoint(0.0, 2.0);
    curve.addPoint(1.0, -3.0);
    ShaderGraph graph;
    id_t node = graph.addNode("shader_node_curve");
    graph.nodeParameter(node, 0u, Value::CurveValue(curve));
    BuildResult result;
    std::string text = graph.build(result, node);

    // The samples stand in the array constructor. Its list contains plain numbers without
    // parentheses, so the first closing bracket with a semicolon after it ends the list.
    auto open = text.find("float[c_ValueBufferSize](");
    ASSERT_NE(open, std::string::npos) << text;
    open += std::string("float[c_ValueBufferSize](").size();
    auto close = text.find(");", open);
    std::string list = text.substr(open, close - open);
    // One separator stands between two samples, hence one more sample than separators.
    EXPECT_EQ(countOf(list, ", ") + 1, ShaderGraph::curveInterpolationPointCount);

    // The curve's own cache gives the expected ends of the list, printed with six decimals like
    // the generated code.
    auto cache = Value::CurveValue(curve).valueCurve().cache();
    char first[32];
    char last[32];
    std::snprintf(first, sizeof(first), "%f", cache.front());
    std::snprintf(last, sizeof(last), "%f", cache.back());
    EXPECT_EQ(list.substr(0, list.find(',')), first);
    EXPECT_EQ(list.substr(list.rfind(", ") + 2), last);
    // Checking the cache against the known end points as well keeps the test from passing when
    // cache and generated text are wrong in the same way.
    EXPECT_EQ(std::string(first), "2.000000");
    EXPECT_EQ(std::string(last), "-3.000000");
}

TEST_F(ShaderLanguageTest, CurveSamplesTakeCacheEntriesWithoutInterpolation) {
    // A step curve: every sample is one of the two levels, never a value between them.
    Curve<double> curve(CurveInterpolation::none);
    curve.addPoint(0.0, 1.0);
    curve.addPoint(0.5, 4.0);
    ShaderGraph graph;
    id_t node = graph.addNode("shader_node_curve");
    graph.nodeParameter(node, 0u, Value::CurveValue(curve));
    BuildResult result;
    std::string text = graph.build(result, node);
    // If a sample lay between the levels, it would match neither pattern and the sum would fall
    // short of the number of samples.
    EXPECT_EQ(countOf(text, "1.000000") + countOf(text, "4.000000"), ShaderGraph::curveInterpolationPointCount);
}

TEST_F(ShaderLanguageTest, GradientBakesColours) {
    ShaderGraph graph;
    id_t node = graph.addNode("shader_node_colorramp");
    BuildResult result;
    std::string text = graph.build(result, node);
    // The array constructor is written as vec3 followed by a square bracket and so does not match;
    // only the elements are counted.
    EXPECT_EQ(countOf(text, "vec3("), ShaderGraph::curveInterpolationPointCount);
    EXPECT_NE(text.find("vec3[c_ValueBufferSize](vec3(0.000000, 0.000000, 0.000000), "), std::string::npos);
    EXPECT_NE(text.find(", vec3(1.000000, 1.000000, 1.000000));"), std::string::npos);
}

TEST_F(ShaderLanguageTest, CurveParameterNodeKeepsBakedConstants) {
    for (const char* type : {"shader_node_curve", "shader_node_colorramp"}) {
        SCOPED_TRACE(type);
        ShaderGraph graph;
        id_t node = graph.addNode(type);
        graph.nodeParameterNode(node, true);
        BuildResult result;
        std::string text = graph.build(result, node);
        // Marking such a node as a parameter node declares no uniform and records no name; its
        // samples remain constants in the code.
        EXPECT_EQ(result.parameterCode, "");
        EXPECT_FALSE(result.parameterNames.contains(node));
        // The curve writes plain floats and the colour ramp writes vec3 values, so one of the two
        // beginnings is enough.
        bool baked = text.find("[c_ValueBufferSize](0.000000, ") != std::string::npos ||
                     text.find("[c_ValueBufferSize](vec3(0.000000, 0.000000, 0.000000), ") != std::string::npos;
        EXPECT_TRUE(baked) << text;
    }
}

// --- Parameter nodes ---

TEST_F(ShaderLanguageTest, ParameterNodeExposesOnlyItsFirstParameter) {
    ShaderGraph graph;
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t threshold = graph.addNode("shader_node_threshold");
    graph.linkNodes(life, threshold, 0, 0);
    // This is the second parameter. It stays a constant even though the node is a parameter node,
    // because only parameter 0 is replaced by a uniform.
    graph.nodeParameter(threshold, 1u, Value::FloatValue(0.25));
    graph.nodeParameterNode(threshold, true);
    BuildResult result;
    std::string text = graph.build(result, threshold);
    EXPECT_EQ(result.parameterCode, "float p_shader_node_threshold_1_0;\n");
    EXPECT_EQ(result.parameterNames.at(threshold), "p_shader_node_threshold_1_0");
    EXPECT_NE(text.find("float v_2 = v_0 <= p_shader_node_threshold_1_0 ? 0.250000 : v_0;"), std::string::npos)
        << text;
}

TEST_F(ShaderLanguageTest, ImageParameterNodeNamesItsSampler) {
    ShaderGraph graph;
    id_t uv = graph.addNode("shader_node_vertex_texturecoord");
    id_t sheet = graph.addNode("shader_node_texture_spritesheet");
    graph.linkNodes(uv, sheet, 0, 0);
    graph.nodeParameter(sheet, "shader_param_image", Value::ImageResourceValue("smoke"));
    graph.nodeParameter(sheet, "shader_param_rownum", Value::IntValue(4));
    graph.nodeParameterNode(sheet, true);
    BuildResult result;
    std::string text = graph.build(result, sheet);
    // An image needs no declaration in the parameter code, since the samplers are provided by the
    // surrounding shader. The recorded name is that of the sampler the node was given.
    EXPECT_EQ(result.parameterCode, "");
    EXPECT_EQ(result.parameterNames.at(sheet), "u_Texture0");
    EXPECT_EQ(result.textureResourceIds, std::vector<std::string>{"smoke"});
    // The row count is a further parameter of the same node and stays a constant.
    EXPECT_NE(text.find("int l_rows = clamp(4, 1, 32767);"), std::string::npos) << text;
    EXPECT_NE(text.find("texture(u_Texture0, "), std::string::npos) << text;
}

TEST_F(ShaderLanguageTest, ShaderParametersListCatalogueDefaults) {
    ShaderGraph graph = colourMaterial(true);
    // Red is set on the node, yet the list below must still give white: the entries are the
    // definitions of the node type and not the values held by the graph.
    graph.nodeParameter(1, 0u, Value::ColorValue({1, 0, 0, 1}));
    id_t threshold = graph.addNode("shader_node_threshold");
    graph.nodeParameterNode(threshold, true);
    // This node is marked too, but its type has no parameter to expose, so it adds no entry.
    id_t life = graph.addNode("shader_node_vertex_life");
    graph.nodeParameterNode(life, true);
    // This one has a parameter but is not marked, so it is left out as well.
    graph.addNode("shader_node_number");
    // Baked into the code: no uniform an edit could change.
    for (const char* baked : {"shader_node_curve", "shader_node_colorramp"}) {
        id_t node = graph.addNode(baked);
        ASSERT_TRUE(node.valid()) << baked;
        graph.nodeParameterNode(node, true);
    }

    auto parameters = graph.shaderParameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters.at(1).name(), "shader_param_color");
    EXPECT_EQ(parameters.at(1).def().valueColor(), glm::dvec4(1, 1, 1, 1));
    EXPECT_EQ(parameters.at(1), ShaderGraph::nodeType("shader_node_color").parameters[0]);
    EXPECT_EQ(parameters.at(threshold).name(), "shader_param_threshold");
}

TEST_F(ShaderLanguageTest, ShaderParametersNeedKnownTypes) {
    ShaderGraph graph(ShaderGraph::NodeMap{{0, ShaderNode("shader_node_nothing", "", {}, {}, false, {})}});
    // The lookup of an unknown type is not turned into a BuildException here, unlike in a build.
    EXPECT_THROW(graph.shaderParameters(), std::out_of_range);
}

// --- Samplers ---

TEST_F(ShaderLanguageTest, NinthImageParameterRunsOutOfSamplers) {
    // A chain of blend nodes, each mixing the chain so far with one more image; the same
    // image resource comes back every third image.
    for (int images : {8, 9}) {
        SCOPED_TRACE(images);
        ShaderGraph graph;
        id_t uv = graph.addNode("shader_node_vertex_texturecoord");
        std::vector<std::string> expected;
        id_t previous;
        for (int i = 0; i < images; ++i) {
            id_t image = graph.addNode("shader_node_texture_image");
            // The names run image0, image1, image2 and then start again, so eight images use only
            // three resources.
            expected.push_back("image" + std::to_string(i % 3));
            graph.nodeParameter(image, 0u, Value::ImageResourceValue(expected.back()));
            graph.linkNodes(uv, image, 0, 0);
            if (i == 0) {
                previous = image;
                continue;
            }
            id_t blend = graph.addNode("shader_node_blend");
            graph.linkNodes(previous, blend, 0, 0);
            graph.linkNodes(image, blend, 0, 1);
            previous = blend;
        }
        BuildResult result;
        if (images == 8) {
            std::string text = graph.build(result, previous);
            // Eight entries are expected although names repeat: a sampler belongs to a node, and
            // nodes with the same image do not share one.
            EXPECT_EQ(result.textureResourceIds, expected);
            EXPECT_NE(text.find("texture(u_Texture7, v_0)"), std::string::npos);
        } else {
            auto error = buildFailure(graph, previous);
            EXPECT_STREQ(error.what(), "No more texture samplers available");
            EXPECT_EQ(error.slot(), wholeNode);
            EXPECT_EQ(graph.node(error.node()).type(), "shader_node_texture_image");
            // The ninth image has index 8, and 8 % 3 is 2. It is reached last, after the eight
            // others have taken the samplers.
            EXPECT_EQ(graph.node(error.node()).parameters()[0].valueResourceId(), "image2");
        }
    }
}

// A node takes its sampler before its inputs are visited, but its variable number after them. The
// consumer thus gets sampler 0 and v_4, while the node it reads from gets sampler 1 and v_2. The
// order of textureResourceIds follows the samplers.
TEST_F(ShaderLanguageTest, SamplersAreTakenInPreOrder) {
    ShaderGraph graph;
    id_t uv = graph.addNode("shader_node_vertex_texturecoord");
    id_t upstream = graph.addNode("shader_node_texture_image");
    id_t consumer = graph.addNode("shader_node_texture_image");
    graph.nodeParameter(upstream, 0u, Value::ImageResourceValue("noise"));
    graph.nodeParameter(consumer, 0u, Value::ImageResourceValue("smoke"));
    graph.linkNodes(uv, upstream, 0, 0);
    graph.linkNodes(upstream, consumer, 0, 0);
    BuildResult result;
    std::string text = graph.build(result, consumer);
    EXPECT_EQ(result.textureResourceIds, (std::vector<std::string>{"smoke", "noise"}));
    EXPECT_NE(text.find("vec4 v_2 = texture(u_Texture1, v_0);\nvec4 v_4 = texture(u_Texture0, v_2.xy);"),
              std::string::npos)
        << text;
    EXPECT_TRUE(result.parameterNames.empty()) << "ordinary nodes name no sampler";
}

// --- Failures ---

TEST_F(ShaderLanguageTest, UnlinkedInputWithoutDefaultFails) {
    struct Row {
        const char* name;
        const char* type;
        std::uint32_t slot;
    };
    const Row rows[] = {
        {"texture image uv", "shader_node_texture_image", 0},
        {"blend a", "shader_node_blend", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShaderGraph graph;
        id_t node = graph.addNode(row.type);
        auto error = buildFailure(graph, node);
        EXPECT_STREQ(error.what(), "Input node not found");
        EXPECT_EQ(error.node(), node);
        EXPECT_EQ(error.slot(), row.slot);
    }
    ShaderGraph graph;
    id_t colour = graph.addNode("shader_node_vertex_color");
    id_t blend = graph.addNode("shader_node_blend");
    graph.linkNodes(colour, blend, 0, 0);
    auto error = buildFailure(graph, blend);
    // With input 0 linked, the error moves on to input 1, so the slot tells which input lacks a
    // source.
    EXPECT_EQ(error.slot(), 1u);
}

TEST_F(ShaderLanguageTest, LinkToAbsentNodeActsUnlinked) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t uv = graph.addNode("shader_node_vertex_texturecoord");
    id_t image = graph.addNode("shader_node_texture_image");
    graph.linkNodes(life, 0, 0, 2);
    graph.linkNodes(uv, image, 0, 0);
    graph.linkNodes(image, 0, 0, 0);
    graph.removeNode(uv);
    ShaderGraph::NodeMap nodes = graph.nodes();
    // The second argument is the source node, and neither 77 nor 78 exists in the graph.
    // Constructing the graph from the map keeps these links, so it is the build that has to cope
    // with them.
    nodes.at(0).inputs()[2] = ShaderNode::Link(40, 77, 0);
    nodes.at(image).inputs()[0] = ShaderNode::Link(41, 78, 0);
    ShaderGraph stored(nodes);
    auto error = buildFailure(stored);
    EXPECT_STREQ(error.what(), "Input node not found");
    // An absent source is handled like no link at all. The image input has no default to fall back
    // on, so the build stops there.
    EXPECT_EQ(error.node(), image);
    EXPECT_EQ(error.slot(), 0u);

    stored.removeNode(image);
    BuildResult result;
    stored.build(result, 0);
    // With the image gone, the broken link into the roughness does no harm: that input has a
    // default of 0.5.
    EXPECT_NE(result.mainCode.find("out_Roughness = 0.500000;"), std::string::npos);
}

TEST_F(ShaderLanguageTest, UnknownNodeTypeFails) {
    ShaderGraph graph(ShaderGraph::NodeMap{{0, ShaderNode("shader_node_teapot", "", {}, {}, false, {})}});
    auto error = buildFailure(graph);
    // The error quotes the type as it is stored in the graph.
    EXPECT_STREQ(error.what(), "Unknown node type \"shader_node_teapot\"");
    EXPECT_EQ(error.node().value(), 0u);
    EXPECT_EQ(error.slot(), wholeNode);
}

TEST_F(ShaderLanguageTest, EmptyLanguageKnowsNoType) {
    test::ScopedLanguage empty{ShaderGraphLanguage()};
    ShaderGraph graph(ShaderGraph::NodeMap{{0, ShaderNode("shader_node_output", "", {}, {}, false, {})}});
    // Even the output node's type has to come from the language; none is built into the graph.
    EXPECT_STREQ(buildFailure(graph).what(), "Unknown node type \"shader_node_output\"");
}

TEST_F(ShaderLanguageTest, FailedBuildKeepsPartialResult) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t blend = graph.addNode("shader_node_blend");
    graph.linkNodes(life, 0, 0, 2);
    graph.linkNodes(blend, 0, 0, 0);
    BuildResult result;
    EXPECT_THROW(graph.build(result, 0), ShaderGraph::BuildException);
    // Neither the node that failed nor the output node that was waiting for it counts as built,
    // and mainCode is still empty at that point.
    EXPECT_FALSE(result.builtNodes.contains(blend));
    EXPECT_FALSE(result.builtNodes.contains(0));
    EXPECT_EQ(result.mainCode, "");
}

// --- Stored graphs the editor would never make ---

TEST_F(ShaderLanguageTest, CyclesFailTheBuild) {
    struct Row {
        const char* name;
        bool selfLink;
    };
    for (const Row& row : {Row{"node linked to itself", true}, Row{"two nodes in a ring", false}}) {
        SCOPED_TRACE(row.name);
        ShaderGraph graph;
        graph.addNode("shader_node_output");
        id_t first = graph.addNode("shader_node_add");
        // In the first row both names stand for one node, so the two links below join it to itself
        // through both of its inputs.
        id_t second = row.selfLink ? first : graph.addNode("shader_node_add");
        graph.linkNodes(first, 0, 0, 2);
        graph.linkNodes(second, first, 0, 1);
        graph.linkNodes(first, second, 0, 0);
        auto error = buildFailure(graph);
        EXPECT_NE(std::string(error.what()).find("cycle"), std::string::npos) << error.what();
        // Which node of the ring is reported depends on where the walk closes it, so either is
        // accepted. The slot must name the input that closes the ring.
        EXPECT_TRUE(error.node() == first || error.node() == second);
        EXPECT_NE(error.slot(), wholeNode);
    }
}

TEST_F(ShaderLanguageTest, LinkBackIntoNodeZeroIsACycle) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t add = graph.addNode("shader_node_add");
    graph.linkNodes(add, 0, 0, 2);
    ShaderGraph::NodeMap nodes = graph.nodes();
    // Node id 0 is a real source here and does not mean unlinked. If it did, the add node would
    // use its default and the build would succeed.
    nodes.at(add).inputs()[0] = ShaderNode::Link(9, 0, 0);
    auto error = buildFailure(ShaderGraph(nodes));
    EXPECT_EQ(error.node(), add);
    EXPECT_EQ(error.slot(), 0u);
}

TEST_F(ShaderLanguageTest, OverDeepChainFails) {
    // The limit counts the nodes of a chain with its first one included: exactly maxBuildDepth
    // nodes still build, and one more fails.
    for (std::size_t length : {ShaderGraph::maxBuildDepth, ShaderGraph::maxBuildDepth + 1}) {
        SCOPED_TRACE(length);
        ShaderGraph graph;
        id_t previous = graph.addNode("shader_node_vertex_life");
        // The count starts at 1 because the node above is already the first of the chain.
        for (std::size_t i = 1; i < length; ++i) {
            id_t next = graph.addNode("shader_node_sin");
            graph.linkNodes(previous, next, 0, 0);
            previous = next;
        }
        BuildResult result;
        if (length == ShaderGraph::maxBuildDepth) {
            EXPECT_NO_THROW(graph.build(result, previous));
            EXPECT_EQ(result.builtNodes.size(), length);
        } else {
            auto error = buildFailure(graph, previous);
            EXPECT_NE(std::string(error.what()).find("longer than 1000"), std::string::npos) << error.what();
        }
    }
}

TEST_F(ShaderLanguageTest, MismatchedListsFailTheBuild) {
    ShaderGraph graph;
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t sine = graph.addNode("shader_node_sin");
    graph.linkNodes(life, sine, 0, 0);
    const ShaderGraph::NodeMap base = graph.nodes();

    struct Row {
        const char* name;
        std::function<void(ShaderGraph::NodeMap&)> change;
        std::uint32_t slot;
        // A row without a message expects the build to succeed, and its slot is then not looked
        // at.
        const char* message;
    };
    // The sine node has one input and no parameters, so one extra entry in either list is an error
    // of the whole node. A wrong output slot is tied to the input that holds the link: the source
    // has only output 0.
    const Row rows[] = {
        {"more inputs than slots", [&](auto& nodes) { nodes.at(sine).inputs().push_back(ShaderNode::Link()); },
         wholeNode, "Node has 2 inputs"},
        {"parameter the type lacks", [&](auto& nodes) { nodes.at(sine).parameters().push_back(Value::IntValue(1)); },
         wholeNode, "Node has 1 parameters"},
        {"missing parameter", [&](auto& nodes) { nodes.at(life).parameters().clear(); }, 0, ""},
        {"output slot beyond source outputs", [&](auto& nodes) { nodes.at(sine).inputs()[0].slot = 1; }, 0,
         "linked to output 1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row changes its own copy, so the changes do not add up.
        ShaderGraph::NodeMap nodes = base;
        row.change(nodes);
        ShaderGraph stored(nodes);
        BuildResult result;
        if (!*row.message) {
            EXPECT_NO_THROW(stored.build(result, sine));
            continue;
        }
        auto error = buildFailure(stored, sine);
        EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << error.what();
        EXPECT_EQ(error.node(), sine);
        EXPECT_EQ(error.slot(), row.slot);
    }
}

TEST_F(ShaderLanguageTest, FewerInputsThanSlotsUseDefaults) {
    ShaderGraph::NodeMap nodes{{0, ShaderNode("shader_node_output", "", {}, {}, false, {})}};
    BuildResult result;
    ShaderGraph(nodes).build(result, 0);
    // The input list is empty, and the inputs it lacks count as unlinked. Too few entries are thus
    // accepted, while too many fail the build.
    EXPECT_NE(result.mainCode.find("out_Roughness = 0.500000;"), std::string::npos);
}

TEST_F(ShaderLanguageTest, ParameterOfWrongKindFails) {
    ShaderGraph graph;
    id_t integer = graph.addNode("shader_node_integer");
    // Setting a value of the wrong kind is accepted; the mismatch comes up only in the build.
    graph.nodeParameter(integer, 0u, Value::FloatValue(0.5));
    auto error = buildFailure(graph, integer);
    EXPECT_NE(std::string(error.what()).find("Parameter 0 holds a float value, its definition is of type int"), std::string::npos) << error.what();

    ShaderGraph compatible;
    id_t colour = compatible.addNode("shader_node_color");
    // A float4 may stand in for a colour, as both hold four components.
    compatible.nodeParameter(colour, 0u, Value::Float4Value({0, 0, 0, 1}));
    BuildResult result;
    EXPECT_NO_THROW(compatible.build(result, colour));
}

TEST_F(ShaderLanguageTest, BuildLeavesGraphUnchanged) {
    ShaderGraph graph = colourMaterial(true);
    ShaderGraph::NodeMap before = graph.nodes();
    BuildResult result;
    graph.build(result, 0);
    graph.shaderParameters();
    // The map copied before the build is compared as a whole, so a change to a link, a parameter
    // or a flag would show.
    EXPECT_EQ(graph.nodes(), before);
}

}
}
