/*
 * Exercises a shader graph from construction through editing to its JSON form and back. Edits go
 * through calls that look up node types, slots and parameters in the current shader language, so
 * those tests run on a fixture that supplies one, and some swap in a small language of their own.
 * Building a graph from a node map or from JSON accepts type names no language holds, which is why
 * those tests can use a plain TEST. The state watched throughout is the node map together with the
 * next node id and next link id: a rejected edit or a failed read must leave all of it as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/ShaderLanguageFixture.h"
#include "engine/common/DeserializationException.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Link = ShaderNode::Link;
using Value = VariantParameter::Value;
using test::ShaderLanguageTest;

// A language with repeated slot and parameter names, to see which ones the by-name
// operations pick.
ShaderGraphLanguage repeatedNamesLanguage() {
    ShaderNodeType type;
    type.name = "twin";
    // The repeated input sits at indices 0 and 2 with a different name between them, so a test can
    // tell a first match from a last one. The outputs repeat at 0 and 1 for the same reason.
    type.inputs = {"shader_slot_a", "shader_slot_b", "shader_slot_a"};
    type.outputs = {"shader_slot_x", "shader_slot_x"};
    // One default per input, so this count has to follow the length of the input list above.
    type.defaultInputs.resize(3);
    // The two entries named alike are at indices 0 and 2. The integer between them shows whether a
    // write by name spills onto a neighbour.
    type.parameters = {VariantParameter::FloatParameter("shader_param_number", 0.0, 0.0, 1.0),
                       VariantParameter::IntParameter("shader_param_integer", 0, 0, 1),
                       VariantParameter::FloatParameter("shader_param_number", 0.0, 0.0, 1.0)};
    ShaderGraphLanguage language;
    language.nodes.push_back(type);
    return language;
}

// --- Lookups ---

TEST_F(ShaderLanguageTest, NodeTypeLookups) {
    // The result is an index into the language's node list, so these two numbers pin the catalogue
    // order. Inserting a type before merge4 moves it off 84.
    EXPECT_EQ(ShaderGraph::findNodeType("shader_node_output"), 0u);
    EXPECT_EQ(ShaderGraph::findNodeType("shader_node_merge4"), 84u);
    // Matching is case sensitive: a capital O is enough to miss.
    EXPECT_EQ(ShaderGraph::findNodeType("shader_node_Output"), ShaderGraph::notFound);
    EXPECT_TRUE(ShaderGraph::containsNodeType("shader_node_blend"));
    EXPECT_FALSE(ShaderGraph::containsNodeType(""));
    EXPECT_EQ(ShaderGraph::nodeType("shader_node_blend").category, "shader_category_colors");
    EXPECT_THROW(ShaderGraph::nodeType("shader_node_teapot"), std::out_of_range);

    // A graph built from a map takes a type name the language lacks. Looking up the type is what
    // fails later: id 0 throws because its type is unknown, id 2 because there is no such node,
    // and both arrive as std::out_of_range.
    ShaderGraph graph(ShaderGraph::NodeMap{{0, ShaderNode("shader_node_teapot", "", {}, {}, false, {})},
                                           {1, ShaderNode("shader_node_sin", "", {}, {}, false, {})}});
    EXPECT_EQ(graph.nodeType(id_t(1)).name, "shader_node_sin");
    EXPECT_THROW(graph.nodeType(id_t(0)), std::out_of_range);
    EXPECT_THROW(graph.nodeType(id_t(2)), std::out_of_range);
    EXPECT_THROW(graph.node(2), std::out_of_range);
    EXPECT_TRUE(graph.containsNode(0));
    // A default-constructed id is the null id and matches no node.
    EXPECT_FALSE(graph.containsNode(id_t()));
}

// --- Adding and removing ---

TEST_F(ShaderLanguageTest, AddNodeHandsOutIdsFromZero) {
    // A default-constructed graph counts from 0, unlike one built from an empty map, which counts
    // from 1.
    ShaderGraph graph;
    EXPECT_EQ(graph.addNode("shader_node_output").value(), 0u);
    EXPECT_EQ(graph.addNode("shader_node_texture_spritesheet").value(), 1u);
    EXPECT_EQ(graph.nextNodeId().value(), 2u);

    const ShaderNode& node = graph.node(1);
    EXPECT_EQ(node.type(), "shader_node_texture_spritesheet");
    EXPECT_EQ(node.name(), "");
    // A new node gets one null link per input of its type, and its parameters start at the type's
    // defaults. An unconnected input is therefore a null link in its place, not a missing element.
    EXPECT_EQ(node.inputs(), std::vector<Link>(2, Link(id_t(), id_t(), 0)));
    ASSERT_EQ(node.parameters().size(), 4u);
    EXPECT_EQ(node.parameters()[3], Value::EnumValue(2));
    EXPECT_EQ(node.parameters()[1], Value::IntValue(1));
    EXPECT_FALSE(node.parameterNode());
    EXPECT_EQ(node.position(), glm::dvec2(0.0));
}

// An unknown type is reported through an invalid id rather than an exception, and no id is spent
// on it: the next one is still 1.
TEST_F(ShaderLanguageTest, AddNodeOfUnknownTypeChangesNothing) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    EXPECT_FALSE(graph.addNode("shader_node_teapot").valid());
    EXPECT_EQ(graph.nodes().size(), 1u);
    EXPECT_EQ(graph.nextNodeId().value(), 1u);
}

TEST_F(ShaderLanguageTest, AddNodeStopsAtSpentCounter) {
    // 0xFFFFFFFE is the last usable id, since 0xFFFFFFFF is the null id. One past it leaves the
    // counter null, and addNode then refuses instead of wrapping round to 0 and reusing ids. The
    // map constructor does not apply the lower id limit that the JSON reader enforces.
    ShaderGraph graph(ShaderGraph::NodeMap{{0xFFFFFFFEu, ShaderNode("shader_node_sin", "", {}, {}, false, {})}});
    EXPECT_FALSE(graph.nextNodeId().valid());
    EXPECT_FALSE(graph.addNode("shader_node_sin").valid());
    EXPECT_EQ(graph.nodes().size(), 1u);
    EXPECT_FALSE(graph.containsNode(id_t()));
}

// The largest graph an edit can make is one the reader takes back; one node more is refused
// before anything changes.
TEST_F(ShaderLanguageTest, AFullGraphTakesNoMoreNodesAndReadsBack) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    // The loop tests the size before each add, so it ends with exactly 4096 nodes, holding ids 0
    // to 4095.
    while (graph.nodes().size() < ShaderGraph::maxStoredNodeCount) {
        graph.addNode("shader_node_sin");
    }
    // This is 4096, kept to show that the refused add does not advance the counter.
    const id_t next = graph.nextNodeId();
    try {
        graph.addNode("shader_node_sin");
        ADD_FAILURE() << "a node past the limit was added";
    } catch (const std::out_of_range& refused) {
        // The message gives the size the graph would have reached, 4096 + 1, not its current size.
        EXPECT_STREQ(refused.what(), "The graph would hold 4097 nodes, more than the limit of 4096");
    }
    EXPECT_EQ(graph.nodes().size(), ShaderGraph::maxStoredNodeCount);
    EXPECT_EQ(graph.nextNodeId(), next);

    // The reader's limit is inclusive: exactly 4096 nodes must still be accepted.
    nlohmann::ordered_json stored;
    to_json(stored, graph);
    ShaderGraph read;
    from_json(stored, read);
    EXPECT_EQ(read.nodes().size(), ShaderGraph::maxStoredNodeCount);

    // The limit is on nodes held, not on ids handed out. Removing node 5 makes room for one more,
    // but the new node gets id 4096 and the freed 5 is not reused.
    graph.removeNode(5);
    EXPECT_EQ(graph.addNode("shader_node_sin"), next);
}

// Removal must clear each input fed by the removed node, since a link stores its source id and
// would otherwise point at nothing. Links between the remaining nodes keep their ids and slots.
TEST_F(ShaderLanguageTest, RemoveNodeUnlinksItsConsumers) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t time = graph.addNode("shader_node_effect_time");
    id_t clamp = graph.addNode("shader_node_clamp");
    // The four links get ids 0 to 3 in this order. The node being removed feeds two inputs of the
    // same target, so stopping at the first match would leave link 1 behind.
    graph.linkNodes(life, clamp, 0, 1);
    graph.linkNodes(life, clamp, 0, 2);
    graph.linkNodes(time, clamp, 0, 0);
    graph.linkNodes(clamp, 0, 0, 2);
    graph.removeNode(life);
    EXPECT_FALSE(graph.containsNode(life));
    const auto& inputs = graph.node(clamp).inputs();
    EXPECT_EQ(inputs[1], Link());
    EXPECT_EQ(inputs[2], Link());
    EXPECT_EQ(inputs[0], Link(2, time, 0));
    EXPECT_EQ(graph.node(0).inputs()[2], Link(3, clamp, 0));

    // The output node has no special protection and can be removed like the others.
    graph.removeNode(0);
    EXPECT_FALSE(graph.containsNode(0));
    // Removing an absent id does nothing, which leaves the time and clamp nodes.
    graph.removeNode(77);
    EXPECT_EQ(graph.nodes().size(), 2u);
}

// --- Linking ---

TEST_F(ShaderLanguageTest, LinkBySlotIndex) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t split = graph.addNode("shader_node_split3");
    // The arguments run source, target, output slot, input slot. The link is stored on the target,
    // at the input's index, and records its own id, the source node and the output slot; the
    // source node is not altered.
    graph.linkNodes(split, 0, 2, 3);
    EXPECT_EQ(graph.node(0).inputs()[3], Link(0, split, 2));
    EXPECT_EQ(graph.nextLinkId().value(), 1u);

    // Relinking replaces the old link, whose id is not used again.
    graph.linkNodes(split, 0, 1, 3);
    EXPECT_EQ(graph.node(0).inputs()[3], Link(1, split, 1));
    graph.linkNodes(split, split, 0, 0);
    EXPECT_EQ(graph.node(split).inputs()[0], Link(2, split, 0)) << "a node may be linked to itself";
    EXPECT_EQ(graph.nextLinkId().value(), 3u);
}

// Both ends and both slots must be valid before anything is written. A rejected link must not use
// up a link id either, so the counter is checked along with the nodes.
TEST_F(ShaderLanguageTest, InvalidLinksChangeNothing) {
    struct Row {
        const char* name;
        id_t source;
        id_t target;
        std::uint32_t output;
        std::uint32_t input;
    };
    // The output node has inputs 0 to 3 and split3 has outputs 0 to 2, so slots 4 and 3 are each
    // the first one out of range and catch an off-by-one in the bounds check.
    const Row rows[] = {
        {"absent source", 9, 0, 0, 0},
        {"absent target", 1, 9, 0, 0},
        {"input slot beyond inputs", 1, 0, 0, 4},
        {"output slot equal to output count", 1, 0, 3, 0},
        {"null source", id_t(), 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShaderGraph graph;
        graph.addNode("shader_node_output");
        graph.addNode("shader_node_split3");
        // Taken as a copy, so the later comparison is against the state before the call and not
        // against the graph itself.
        ShaderGraph::NodeMap before = graph.nodes();
        graph.linkNodes(row.source, row.target, row.output, row.input);
        EXPECT_EQ(graph.nodes(), before);
        EXPECT_EQ(graph.nextLinkId().value(), 0u);
    }
}

// When a name repeats, the last slot carrying it wins on both sides: shader_slot_x resolves to
// output 1 and shader_slot_a to input 2. Setting a parameter by name differs, as it writes every
// match.
TEST_F(ShaderLanguageTest, LinkByNameUsesLastMatchingSlot) {
    test::ScopedLanguage scoped(repeatedNamesLanguage());
    ShaderGraph graph;
    id_t source = graph.addNode("twin");
    id_t target = graph.addNode("twin");
    graph.linkNodes(source, target, "shader_slot_x", "shader_slot_a");
    EXPECT_EQ(graph.node(target).inputs()[2], Link(0, source, 1));
    EXPECT_EQ(graph.node(target).inputs()[0], Link());

    // An unknown output name, an unknown input name and an absent target are each ignored without
    // an exception. The counter stays at 1, where the one successful link left it.
    graph.linkNodes(source, target, "shader_slot_y", "shader_slot_b");
    graph.linkNodes(source, target, "shader_slot_x", "shader_slot_c");
    graph.linkNodes(source, 7, "shader_slot_x", "shader_slot_b");
    EXPECT_EQ(graph.node(target).inputs()[1], Link());
    EXPECT_EQ(graph.nextLinkId().value(), 1u);
}

TEST_F(ShaderLanguageTest, LinkByNameInCatalogue) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t colour = graph.addNode("shader_node_vertex_color");
    // The same name is given twice but resolved separately, first among the outputs of the
    // source's type and then among the inputs of the target's type.
    graph.linkNodes(colour, 0, "shader_slot_color", "shader_slot_color");
    EXPECT_EQ(graph.node(0).inputs()[0], Link(0, colour, 0));
}

// Linking by index needs the source's type to know how many outputs it has, and linking by name
// needs the types of both ends to search their slot names. An unknown type there is an exception,
// unlike a bad slot or absent node, which is ignored.
TEST_F(ShaderLanguageTest, LinkingNeedsKnownTypes) {
    ShaderGraph graph(ShaderGraph::NodeMap{
        {0, ShaderNode("shader_node_teapot", "", {Link()}, {}, false, {})},
        {1, ShaderNode("shader_node_sin", "", {Link()}, {}, false, {})},
    });
    EXPECT_THROW(graph.linkNodes(0, 1, 0, 0), std::out_of_range);
    EXPECT_THROW(graph.linkNodes(1, 0, "shader_slot_result", "shader_slot_value"), std::out_of_range);
    EXPECT_THROW(graph.linkNodes(0, 1, "shader_slot_result", "shader_slot_value"), std::out_of_range);
    EXPECT_NO_THROW(graph.linkNodes(0, 1, 0, 5)) << "an invalid input slot is checked first";
    // A graph built from a map whose links are all null starts its link counter at 1, so this
    // value means none of the calls above spent an id.
    EXPECT_EQ(graph.nextLinkId().value(), 1u);
}

TEST_F(ShaderLanguageTest, EmptyLanguage) {
    // Braces are needed here: with parentheses the line would declare a function taking a
    // function, and no language would be installed.
    test::ScopedLanguage empty{ShaderGraphLanguage()};
    ShaderGraph graph(ShaderGraph::NodeMap{{0, ShaderNode("shader_node_sin", "", {Link()}, {}, false, {})}});
    EXPECT_FALSE(graph.addNode("shader_node_output").valid());
    EXPECT_EQ(ShaderGraph::findNodeType("shader_node_sin"), ShaderGraph::notFound);
    // Node 0 exists and has an input 0, so the call gets past those checks and fails on the type
    // lookup.
    EXPECT_THROW(graph.linkNodes(0, 0, 0, 0), std::out_of_range);
    EXPECT_THROW(graph.linkNodes(0, 0, "a", "b"), std::out_of_range);
    // Renaming works on the node alone and needs no type, so it still succeeds with no language to
    // consult.
    graph.nodeName(0, "still editable");
    EXPECT_EQ(graph.node(0).name(), "still editable");
}

// A link id identifies one input, so unlinking by it clears that input only. The other link from
// the same source to the same target stays, and an id that matches nothing is ignored.
TEST_F(ShaderLanguageTest, UnlinkByLinkId) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    graph.linkNodes(life, 0, 0, 2);
    graph.linkNodes(life, 0, 0, 3);
    graph.unlinkNodes(id_t(5));
    EXPECT_EQ(graph.node(0).inputs()[2], Link(0, life, 0));
    graph.unlinkNodes(id_t(1));
    EXPECT_EQ(graph.node(0).inputs()[3], Link());
    EXPECT_EQ(graph.node(0).inputs()[2], Link(0, life, 0));
}

// This form takes source, target and input slot. The slot and both nodes must exist, but the
// source is not compared with the link's real source, so naming the time node clears a link that
// came from the life node.
TEST_F(ShaderLanguageTest, UnlinkOneInput) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    id_t time = graph.addNode("shader_node_effect_time");
    graph.linkNodes(life, 0, 0, 2);
    graph.unlinkNodes(life, 0, 4);
    graph.unlinkNodes(9, 0, 2);
    EXPECT_EQ(graph.node(0).inputs()[2], Link(0, life, 0));
    graph.unlinkNodes(time, 0, 2);
    EXPECT_EQ(graph.node(0).inputs()[2], Link()) << "any existing source id will do";
}

// --- Node settings ---

TEST_F(ShaderLanguageTest, NodeSettings) {
    ShaderGraph graph;
    id_t colour = graph.addNode("shader_node_color");
    graph.nodeName(colour, "Tint");
    graph.nodeParameterNode(colour, true);
    graph.nodePosition(colour, {12.5, -3.0});
    // The value is stored as given, without a check against the kind the type declares: an integer
    // replaces the colour here. The node has a single parameter, so index 1 on the next line is
    // out of range and ignored.
    graph.nodeParameter(colour, 0u, Value::IntValue(3));
    graph.nodeParameter(colour, 1u, Value::IntValue(4));
    const auto& node = graph.node(colour);
    EXPECT_EQ(node.name(), "Tint");
    EXPECT_TRUE(node.parameterNode());
    EXPECT_EQ(node.position(), glm::dvec2(12.5, -3.0));
    EXPECT_EQ(node.parameters(), std::vector<Value>{Value::IntValue(3)}) << "the kind is replaced as well";

    // Each setter, in both its index and name forms, must ignore an id that is not in the graph
    // rather than create a node for it.
    ShaderGraph::NodeMap before = graph.nodes();
    graph.nodeName(5, "x");
    graph.nodeParameterNode(5, true);
    graph.nodePosition(5, {1, 1});
    graph.nodeParameter(5, 0u, Value::IntValue(1));
    graph.nodeParameter(5, "shader_param_color", Value::IntValue(1));
    EXPECT_EQ(graph.nodes(), before);
}

TEST_F(ShaderLanguageTest, ParameterByNameSetsEveryMatch) {
    test::ScopedLanguage scoped(repeatedNamesLanguage());
    ShaderGraph graph;
    id_t node = graph.addNode("twin");
    // Both parameters of that name, at indices 0 and 2, receive 0.75, and the integer at index 1
    // keeps its default of 0.
    graph.nodeParameter(node, "shader_param_number", Value::FloatValue(0.75));
    EXPECT_EQ(graph.node(node).parameters(),
              (std::vector<Value>{Value::FloatValue(0.75), Value::IntValue(0), Value::FloatValue(0.75)}));
    graph.nodeParameter(node, "shader_param_missing", Value::FloatValue(0.5));
    EXPECT_EQ(graph.node(node).parameters()[0], Value::FloatValue(0.75));
}

// The names live in the node's type, not in the node, so a write by name has to look the type up.
// That happens only if the node holds parameters: node 0 has one and throws, node 1 has none and
// returns quietly.
TEST_F(ShaderLanguageTest, ParameterByNameNeedsKnownType) {
    ShaderGraph graph(ShaderGraph::NodeMap{
        {0, ShaderNode("shader_node_teapot", "", {}, {Value::IntValue(0)}, false, {})},
        {1, ShaderNode("shader_node_teapot", "", {}, {}, false, {})},
    });
    EXPECT_THROW(graph.nodeParameter(0, "shader_param_value", Value::IntValue(1)), std::out_of_range);
    EXPECT_NO_THROW(graph.nodeParameter(1, "shader_param_value", Value::IntValue(1)));
}

// --- Counters of a graph made from nodes ---

TEST(ShaderGraphCounters, ContinueAfterLargestIds) {
    // The ids have gaps, and the largest link id is not on the first node, so the counters have to
    // come from a maximum over the whole map: 7 gives 8 for nodes and 9 gives 10 for links. The
    // null link on node 0 must not count, or its all-ones id would spoil the maximum.
    ShaderGraph::NodeMap nodes{
        {0, ShaderNode("a", "", {Link(2, 3, 0), Link()}, {}, false, {})},
        {3, ShaderNode("a", "", {}, {}, false, {})},
        {7, ShaderNode("a", "", {Link(9, 0, 1)}, {}, false, {})},
    };
    ShaderGraph graph(nodes);
    EXPECT_EQ(graph.nextNodeId().value(), 8u);
    EXPECT_EQ(graph.nextLinkId().value(), 10u);
    EXPECT_EQ(graph.nodes(), nodes);

    // With nothing to scan, the largest id is taken as 0, so both counters start at 1. A
    // default-constructed graph does no scan and starts at 0.
    ShaderGraph empty{ShaderGraph::NodeMap()};
    EXPECT_EQ(empty.nextNodeId().value(), 1u);
    EXPECT_EQ(empty.nextLinkId().value(), 1u);
    ShaderGraph fresh;
    EXPECT_EQ(fresh.nextNodeId().value(), 0u);
    EXPECT_EQ(fresh.nextLinkId().value(), 0u);
}

// --- JSON ---

TEST_F(ShaderLanguageTest, JsonRoundTrip) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t colour = graph.addNode("shader_node_color");
    graph.linkNodes(colour, 0, 0, 0);
    graph.nodeName(colour, "Tint");
    graph.nodeParameterNode(colour, true);
    graph.nodePosition(colour, {100, 20});
    graph.nodeParameter(colour, 0u, Value::ColorValue({1, 0.5, 0.25, 1}));

    Json j = graph;
    ShaderGraph read;
    from_json(j, read);
    EXPECT_EQ(read.nodes(), graph.nodes());
    // The counters are not stored but worked out again from the ids read: the largest node id 1
    // gives 2 and the only link id 0 gives 1.
    EXPECT_EQ(read.nextNodeId().value(), 2u);
    EXPECT_EQ(read.nextLinkId().value(), 1u);
}

TEST_F(ShaderLanguageTest, JsonFormOfANode) {
    ShaderGraph graph;
    graph.addNode("shader_node_output");
    id_t life = graph.addNode("shader_node_vertex_life");
    graph.linkNodes(life, 0, 0, 2);
    Json j = graph;
    Json node0;
    // Nodes are stored as an array of [id, node] pairs, not as an object keyed by id, so the node
    // has to be searched for.
    for (const auto& pair : j["nodes"]) {
        if (pair[0] == 0) {
            node0 = pair[1];
        }
    }
    Json expected = Json::parse(R"({
        "type": "shader_node_output",
        "name": "",
        "inputs": [
            {"id": null, "node": null, "slot": 0},
            {"id": null, "node": null, "slot": 0},
            {"id": 0, "node": 1, "slot": 0},
            {"id": null, "node": null, "slot": 0}
        ],
        "parameters": [],
        "parameter_node": false,
        "position": {"x": 0.0, "y": 0.0}
    })");
    // Comparing the text pins the order of the keys and the number format as well as the values; a
    // position written as 0 instead of 0.0 would fail.
    EXPECT_EQ(node0.dump(), expected.dump());
    // The node list is the only top-level key, so the counters are not part of the stored form.
    EXPECT_EQ(j.size(), 1u);
    EXPECT_EQ(j["nodes"].size(), 2u);
}

TEST(ShaderGraphJson, EmptyNodeListGivesCountersOfOne) {
    ShaderGraph graph;
    from_json(Json::parse(R"({"nodes": []})"), graph);
    EXPECT_TRUE(graph.nodes().empty());
    EXPECT_EQ(graph.nextNodeId().value(), 1u);
    EXPECT_EQ(graph.nextLinkId().value(), 1u);
}

// Since the counters are not stored, removing the highest nodes and reading back lowers the next
// id. Ids 0 to 2 remain here, so it drops from 5 to 3, and ids 3 and 4 can be handed out again.
// Ids kept from before a save may therefore come to mean other nodes.
TEST_F(ShaderLanguageTest, CountersRestartAfterLargestIdOnRead) {
    ShaderGraph graph;
    for (int i = 0; i < 5; ++i) {
        graph.addNode("shader_node_vertex_life");
    }
    graph.removeNode(3);
    graph.removeNode(4);
    ASSERT_EQ(graph.nextNodeId().value(), 5u);
    ShaderGraph read;
    from_json(Json(graph), read);
    EXPECT_EQ(read.nextNodeId().value(), 3u);
}

TEST(ShaderGraphJson, ReadingSetsCountersPastLargestIds) {
    // The largest ids come first in the document, so taking the last id seen instead of the
    // maximum would fail. Inputs and slots left out are accepted.
    Json j = Json::parse(R"({"nodes": [
        [7, {"type": "a", "inputs": [{"id": 9, "node": 0, "slot": 1}]}],
        [0, {"type": "a", "inputs": [{"id": 2, "node": 3}, {"id": null, "node": null}]}],
        [3, {"type": "a"}]
    ]})");
    ShaderGraph graph;
    from_json(j, graph);
    EXPECT_EQ(graph.nodes().size(), 3u);
    EXPECT_EQ(graph.nextNodeId().value(), 8u);
    EXPECT_EQ(graph.nextLinkId().value(), 10u);
}

// The writer sorts by id, so equal graphs give equal text however the map happens to iterate.
// Writing, reading and writing again must reproduce the same document.
TEST(ShaderGraphJson, NodesAreWrittenInIdOrderWhateverTheMapOrder) {
    Json j = Json::parse(R"({"nodes": [
        [40, {"type": "a"}], [7, {"type": "a"}], [0, {"type": "a"}], [1000, {"type": "a"}], [3, {"type": "a"}]
    ]})");
    ShaderGraph graph;
    from_json(j, graph);
    Json written(graph);
    std::vector<unsigned> ids;
    for (const auto& pair : written["nodes"]) {
        ids.push_back(pair[0].get<unsigned>());
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{0, 3, 7, 40, 1000}));

    ShaderGraph again;
    from_json(written, again);
    EXPECT_EQ(Json(again).dump(), written.dump());
}

// Reading does not consult the language: an unknown type, a link to absent node 99 and its slot 7
// are all kept as stored. Only the type is required; other fields fall back to an empty name, no
// inputs or parameters, false and a zero position.
TEST(ShaderGraphJson, ReadingKeepsWhatTheLanguageWouldNot) {
    Json j = Json::parse(R"({"nodes": [
        [4, {"type": "shader_node_teapot", "inputs": [{"id": 3, "node": 99, "slot": 7}],
             "parameters": [{"type": "float", "value": 2.5}, {"type": "int", "value": 1}]}],
        [4, {"type": "second"}],
        [1, {"type": "only_type"}]
    ]})");
    ShaderGraph graph;
    from_json(j, graph);
    ASSERT_EQ(graph.nodes().size(), 2u);
    const auto& kept = graph.node(4);
    EXPECT_EQ(kept.type(), "shader_node_teapot") << "the first pair of an id stays";
    EXPECT_EQ(kept.inputs(), std::vector<Link>{Link(3, 99, 7)});
    EXPECT_EQ(kept.parameters(), (std::vector<Value>{Value::FloatValue(2.5), Value::IntValue(1)}));
    EXPECT_EQ(graph.nextLinkId().value(), 4u);

    const auto& bare = graph.node(1);
    EXPECT_EQ(bare, ShaderNode("only_type", "", {}, {}, false, glm::dvec2(0.0)));

    Json written = graph;
    ShaderGraph again;
    from_json(written, again);
    EXPECT_EQ(again.nodes(), graph.nodes());
}

// The whole document must be read before the target graph is touched. The row whose second pair is
// broken shows why: its first pair is valid and would already have been stored.
TEST(ShaderGraphJson, FailedReadsLeaveGraphUnchanged) {
    struct Row {
        const char* name;
        const char* document;
        const char* message;
    };
    // Messages are fragments, some from the JSON library and some from the reader. Two id limits
    // are covered: 4294967295 is the null id and no id at all, while 4294967294 is an id but above
    // the largest storable one, 2147483647. A slot of 4294967296 is refused because narrowing it
    // to 32 bits would give 0.
    const Row rows[] = {
        {"no nodes key", R"({})", "key 'nodes' not found"},
        {"not an object", R"([])", "cannot use at() with array"},
        {"nodes not an array", R"({"nodes": {}})", "type must be array"},
        {"pair not an array", R"({"nodes": [{"a": 1}]})", "type must be array"},
        {"short pair", R"({"nodes": [[1]]})", "array index 1 is out of range"},
        {"node without type", R"({"nodes": [[1, {"name": "x"}]]})", "key 'type' not found"},
        {"node not an object", R"({"nodes": [[1, "x"]]})", "cannot use at() with string"},
        {"link without id", R"({"nodes": [[1, {"type": "x", "inputs": [{"node": 1}]}]]})", "key 'id' not found"},
        {"link without node", R"({"nodes": [[1, {"type": "x", "inputs": [{"id": 1}]}]]})", "key 'node' not found"},
        {"later pair broken", R"({"nodes": [[0, {"type": "x"}], [1, {}]]})", "key 'type' not found"},
        {"null node id", R"({"nodes": [[null, {"type": "x"}]]})", "Shader graph node id null is not a node id"},
        {"negative node id", R"({"nodes": [[-1, {"type": "x"}]]})", "Shader graph node id -1 is not a node id"},
        {"node id of all ones", R"({"nodes": [[4294967295, {"type": "x"}]]})",
         "Shader graph node id 4294967295 is not a node id"},
        {"near-maximum node id", R"({"nodes": [[4294967294, {"type": "x"}]]})",
         "Shader graph node id 4294967294 is above the largest id 2147483647"},
        {"near-maximum link id", R"({"nodes": [[0, {"type": "x", "inputs": [{"id": 4294967294, "node": 0}]}]]})",
         "Shader graph link id 4294967294 is above the largest id 2147483647"},
        {"negative slot", R"({"nodes": [[0, {"type": "x", "inputs": [{"id": 1, "node": 0, "slot": -1}]}]]})",
         "Shader link slot -1 is outside 0 to 4294967295"},
        {"huge slot", R"({"nodes": [[0, {"type": "x", "inputs": [{"id": 1, "node": 0, "slot": 1e30}]}]]})",
         "Shader link slot 1e+30 is outside 0 to 4294967295"},
        {"slot of 2^32", R"({"nodes": [[0, {"type": "x", "inputs": [{"id": 1, "node": 0, "slot": 4294967296}]}]]})",
         "Shader link slot 4294967296 is outside"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Node 5 and link 6 put the counters at 6 and 7, values a fresh or reset graph would not
        // have, so a failed read that altered them shows up below.
        ShaderGraph graph(ShaderGraph::NodeMap{{5, ShaderNode("kept", "", {Link(6, 5, 0)}, {}, false, {})}});
        try {
            from_json(Json::parse(row.document), graph);
            ADD_FAILURE() << "read succeeded";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(graph.nodes().size(), 1u);
        EXPECT_EQ(graph.node(5).type(), "kept");
        EXPECT_EQ(graph.nextNodeId().value(), 6u);
        EXPECT_EQ(graph.nextLinkId().value(), 7u);
    }
}

// Inside a link, an id that is a string, a fraction or a negative number becomes the null id,
// whereas a node's own id of the wrong kind makes the read fail. The slot is kept even so, and
// with no real link id found the counter is 1.
TEST(ShaderGraphJson, IdsOfOtherKindsReadAsNull) {
    Json j = Json::parse(R"({"nodes": [[0, {"type": "x", "inputs": [
        {"id": "3", "node": 1.5, "slot": 2}, {"id": -4, "node": null}]}]]})");
    ShaderGraph graph;
    from_json(j, graph);
    EXPECT_EQ(graph.node(0).inputs(), (std::vector<Link>{Link(id_t(), id_t(), 2), Link(id_t(), id_t(), 0)}));
    EXPECT_EQ(graph.nextLinkId().value(), 1u);
}

// The limit is inclusive for both node and link ids. The counters then stand one above it, at
// 2147483648, which no longer fits a signed 32-bit integer, so they have to stay unsigned.
TEST(ShaderGraphJson, LargestStorableIdIsAccepted) {
    Json j = Json::parse(R"({"nodes": [[2147483647, {"type": "x", "inputs": [{"id": 2147483647, "node": 0}]}]]})");
    ShaderGraph graph;
    from_json(j, graph);
    EXPECT_EQ(graph.nextNodeId().value(), 2147483648u);
    EXPECT_EQ(graph.nextLinkId().value(), 2147483648u);
}

}
}
