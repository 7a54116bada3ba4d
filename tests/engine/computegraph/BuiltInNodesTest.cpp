/*
 * Checks the built-in compute nodes as a set: the order and categories in which a factory
 * registers them, the values the constant nodes return, and a graph that holds every listed type.
 * One type table drives both the registration test and the graph test, so a new built-in type has
 * to be entered there at its registration position. The registration test fills a factory of its
 * own, while the other two fill the static ComputeGraph::nodeFactory before they use it. The graph
 * test sends its graph through JSON, then compares the two graphs node by node and by their
 * results.
 */
#include <map>

#include <nlohmann/json.hpp>

#include "tests/engine/computegraph/NodeTestSupport.h"
#include "engine/computegraph/ConstantComputeNodes.h"

namespace emberlume {
namespace {

using test::V;

// Order matters here: the registration test compares this list element by element with the
// factory's. The output type must stay first, because the graph test adds that node by hand and
// starts its loop at index 1.
const std::vector<std::string> builtInTypes = {
    "compute_node_output",       "compute_node_boolean",      "compute_node_integer",     "compute_node_number",
    "compute_node_vector2",      "compute_node_vector3",      "compute_node_vector4",     "compute_node_color",
    "compute_node_add",          "compute_node_subtract",     "compute_node_multiply",    "compute_node_divide",
    "compute_node_mod",          "compute_node_pow",          "compute_node_exp",         "compute_node_log",
    "compute_node_sign",         "compute_node_abs",          "compute_node_min",         "compute_node_max",
    "compute_node_clamp",        "compute_node_lerp",         "compute_node_floor",       "compute_node_ceil",
    "compute_node_round",        "compute_node_sqrt",         "compute_node_sin",         "compute_node_cos",
    "compute_node_asin",         "compute_node_acos",         "compute_node_dot",         "compute_node_cross",
    "compute_node_normalize",    "compute_node_vectorlength", "compute_node_step",        "compute_node_smoothstep",
    "compute_node_equal",        "compute_node_notequal",     "compute_node_approxequal", "compute_node_less",
    "compute_node_lessorequal",  "compute_node_greater",      "compute_node_greaterorequal", "compute_node_negate",
    "compute_node_and",          "compute_node_or",           "compute_node_xor",         "compute_node_branch",
    "compute_node_blend",        "compute_node_colorramp",    "compute_node_brightness",  "compute_node_exposure",
    "compute_node_contrast",     "compute_node_saturation",   "compute_node_posterize",   "compute_node_curve",
    "compute_node_split2",       "compute_node_split3",       "compute_node_split4",      "compute_node_merge2",
    "compute_node_merge3",       "compute_node_merge4",
};

TEST(BuiltInNodesTest, RegistrationKeepsTheTableOrder) {
    ComputeNodeFactory factory;
    factory.registerBuiltInNodes();
    EXPECT_EQ(factory.registeredTypes(), builtInTypes);
    // Registering twice must neither duplicate nor reorder entries, which is what lets several
    // tests call this on the one static factory.
    factory.registerBuiltInNodes();
    EXPECT_EQ(factory.registeredTypes(), builtInTypes);

    std::map<std::string, int> perCategory;
    for (const auto& type : builtInTypes) {
        SCOPED_TRACE(type);
        auto node = factory.create(type);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type(), type);
        ++perCategory[node->category()];
    }
    // The counts add up to the 62 entries of the table, so a type that moves to another category
    // changes two of them and fails here even though the table still matches.
    EXPECT_EQ(perCategory, (std::map<std::string, int>{{"compute_category_output", 1},
                                                       {"compute_category_constant", 7},
                                                       {"compute_category_math", 28},
                                                       {"compute_category_comparison", 7},
                                                       {"compute_category_logic", 5},
                                                       {"compute_category_color", 7},
                                                       {"compute_category_util", 7}}));
}

TEST(BuiltInNodesTest, ConstantsHandOnTheirParameter) {
    ComputeGraph::nodeFactory.registerBuiltInNodes();
    // No inputs are given, so each row expects the default of the node's parameter: zero or false,
    // except for the colour, which starts with all four components at 1.
    test::runEvaluationCases({
        {"boolean", "compute_node_boolean", {}, {V::Bool(false)}},
        {"integer", "compute_node_integer", {}, {V::Int(0)}},
        {"number", "compute_node_number", {}, {V::Float(0)}},
        {"vector2", "compute_node_vector2", {}, {V::Float2({0, 0})}},
        {"vector3", "compute_node_vector3", {}, {V::Float3({0, 0, 0})}},
        {"vector4", "compute_node_vector4", {}, {V::Float4({0, 0, 0, 0})}},
        {"color", "compute_node_color", {}, {V::Float4({1, 1, 1, 1})}},
    });
    IntegerConstantComputeNode integer;
    // 5000000000 does not fit in 32 bits, so the value has to travel as a 64-bit integer.
    // Evaluating a clone also shows that cloning carries the changed parameter along.
    integer.parameterValues()[0] = VariantParameter::Value::IntValue(5000000000);
    EXPECT_EQ(integer.clone()->evaluate({}), std::vector<VariantValue>{V::Int(5000000000)});
    EXPECT_EQ(integer.parameters()[0].min().valueInt(), -2147483648LL);
    ColorConstantComputeNode color;
    color.parameterValues()[0] = VariantParameter::Value::ColorValue({0.5, 0.25, 1, 0});
    EXPECT_EQ(color.evaluate({}), std::vector<VariantValue>{V::Float4({0.5, 0.25, 1, 0})});
    NumberConstantComputeNode number;
    EXPECT_TRUE(number.inputSlots().empty());
    EXPECT_EQ(number.outputSlots(), std::vector<std::string>{"compute_slot_value"});
    EXPECT_EQ(number.parameters()[0].name(), "compute_param_value");
    EXPECT_EQ(number.parameters()[0].max().valueFloat(), 3.4028234663852886e+38);
}

// One node of every type, each fed where it has inputs, written and read back.
TEST(BuiltInNodesTest, GraphOfAllTypesRoundTripsAndEvaluatesAlike) {
    // Nodes are created by type name below, so the types have to be registered first.
    ComputeGraph::nodeFactory.registerBuiltInNodes();
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    // This merge4 gets id 1 and feeds the output node. The loop adds a second merge4 from the
    // table, and only that one is recorded in ids.
    auto merge = graph.addNode("compute_node_merge4");
    graph.linkNodes(merge, 0, 0u, 0u);
    std::map<std::string, id_t> ids;
    for (std::size_t i = 1; i < builtInTypes.size(); ++i) {
        auto node = graph.addNode(builtInTypes[i]);
        ids[builtInTypes[i]] = node;
        // Slot n reads effect input n, so a node with three input slots reads inputs 0, 1 and 2.
        for (std::uint32_t slot = 0; slot < graph.node(node).inputSlots().size(); ++slot) {
            graph.linkNodeToInput(node, slot, slot);
        }
        graph.nodeName(node, builtInTypes[i]);
        graph.nodePosition(node, {static_cast<double>(i), 2.0});
    }
    graph.nodeParameter(ids["compute_node_number"], 0u, VariantParameter::Value::FloatValue(0.75));
    // merge4 reads a sum of an effect input and a constant, a ramp, a split and a branch.
    graph.linkNodes(ids["compute_node_number"], ids["compute_node_add"], 0u, 1u);
    // These links replace the effect inputs on merge slots; the arguments are source node, target
    // node, source slot and target slot. The result's x, y, z and w therefore come from add,
    // colorramp, split3 and branch.
    graph.linkNodes(ids["compute_node_add"], merge, 0u, 0u);
    graph.linkNodes(ids["compute_node_colorramp"], merge, 0u, 1u);
    graph.linkNodes(ids["compute_node_split3"], merge, 1u, 2u);
    graph.linkNodes(ids["compute_node_branch"], merge, 0u, 3u);

    nlohmann::ordered_json j = graph;
    auto read = j.get<ComputeGraph>();
    ASSERT_EQ(read.nodes().size(), graph.nodes().size());
    for (const auto& [nodeId, node] : graph.nodes()) {
        SCOPED_TRACE(node->type());
        ASSERT_TRUE(read.containsNode(nodeId));
        // Comparing the serialized form covers the type, name, position, parameters and links of a
        // node in one step.
        EXPECT_EQ(nlohmann::ordered_json(read.node(nodeId)), nlohmann::ordered_json(*node));
    }
    ComputeGraph::InputValues values{
        {0, V::Float3({0.25, 0.5, 0.75})}, {1, V::Float3({2, 3, 4})}, {2, V::Float(0.5)}, {3, V::Int(2)}};
    auto expected = graph.evaluate(values);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(read.evaluate(values), expected);
    EXPECT_EQ(expected[0].type(), VariantValue::type_float4);
    // add: x of the float3 input plus 0.75; the ramp's default grey; split3's y.
    EXPECT_EQ(expected[0].valueFloat4().x, 0.25 + 0.75);
    // Exact comparison works because 0.25, 0.5, 0.75 and their sum 1.0 are all exact in binary
    // floating point.
    EXPECT_EQ(expected[0].valueFloat4().y, 0.5);
    EXPECT_EQ(expected[0].valueFloat4().z, 0.5);
    // Every node evaluates on its own as well, and gives one value per output slot.
    for (const auto& [nodeId, node] : read.nodes()) {
        SCOPED_TRACE(node->type());
        // Each slot gets a float3 whatever its signature asks for, since calling a node directly
        // skips the graph's choice of signature.
        std::vector<VariantValue> inputs(node->inputSlots().size(), V::Float3({0.25, 0.5, 0.75}));
        // A node without output slots must still return one value, hence the lower bound of 1.
        EXPECT_EQ(node->evaluate(inputs).size(), std::max<std::size_t>(node->outputSlots().size(), 1));
    }
}

}
}
