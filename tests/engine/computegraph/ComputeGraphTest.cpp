/*
 * Pins down how ComputeGraph hands out ids, edits links, chooses node signatures, evaluates,
 * copies itself and goes through JSON. Most tests start from a small graph in which output node 0
 * reads Sum node 1, then add links, either from other nodes or from effect inputs whose values are
 * passed to evaluate. Evaluation starts at node 0 and follows links back to their sources, so node
 * 0 is where results and many of the expected errors appear. Test node types live in a static
 * factory that has to be filled before a graph can create them by name.
 */
#include "engine/computegraph/ComputeGraph.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/computegraph/TestNodes.h"
#include "engine/common/DeserializationException.h"
#include "engine/computegraph/OutputComputeNode.h"

namespace emberlume {
namespace {

using Json = nlohmann::ordered_json;
using Type = VariantValue::Type;
using Match = ComputeGraph::TypeMatch;
using InputValues = ComputeGraph::InputValues;

// Fixture that registers the test node types and supplies the shared starting graph and the check
// for evaluation errors. The tests build their own graphs, so apart from the factory and the
// static evaluation counter of SumTestNode they share no state.
class ComputeGraphTest : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite. Without it, adding a test node
    // by type name would leave the graph unchanged, as it does for an unknown type.
    static void SetUpTestSuite() { test::registerTestNodes(); }

    // Output node 0 fed by a Sum node 1.
    static ComputeGraph sumGraph() {
        ComputeGraph graph;
        graph.addNode<OutputComputeNode>();
        graph.addNode(test::SumTestNode::typeName);
        // The arguments are source node, target node, source slot and target slot. This makes link
        // 0, so the next link made in a test gets id 1.
        graph.linkNodes(1, 0, 0u, 0u);
        return graph;
    }

    // Passes only if evaluate throws an EvaluationException with exactly this message, node and
    // slot. Another exception type is not caught here and fails the test through GoogleTest. The
    // message is compared by content because one side is a std::string.
    static void expectEvaluationError(const ComputeGraph& graph, const InputValues& values, const std::string& message,
                                      id_t nodeId, std::uint32_t slot) {
        try {
            graph.evaluate(values);
            ADD_FAILURE() << "no exception";
        } catch (const ComputeGraph::EvaluationException& e) {
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(e.nodeId(), nodeId);
            EXPECT_EQ(e.slotIndex(), slot);
        }
    }
};

// --- ids ---

TEST_F(ComputeGraphTest, NodeIdsCountUpAndNeverComeBack) {
    ComputeGraph graph;
    EXPECT_EQ(graph.addNode<OutputComputeNode>(), id_t(0));
    EXPECT_EQ(graph.addNode(test::SumTestNode::typeName), id_t(1));
    // An unknown type adds nothing and uses up no id: the call returns 2, the size stays at 2, and
    // the next valid node gets 2 as well. The returned id alone therefore does not prove that a
    // node was added.
    EXPECT_EQ(graph.addNode("compute_node_unknown"), id_t(2));
    EXPECT_EQ(graph.nodes().size(), 2u);
    EXPECT_EQ(graph.addNode(test::SumTestNode::typeName), id_t(2));
    EXPECT_EQ(graph.addNode(test::SumTestNode::typeName), id_t(3));
    graph.removeNode(2);
    // Removing node 2 does not free its id. The counter already stands at 4, so a stale reference
    // to 2 can't end up pointing at a new node.
    EXPECT_EQ(graph.addNode(test::SumTestNode::typeName), id_t(4));
    EXPECT_FALSE(graph.containsNode(2));
}

// The largest graph an edit can make is one the reader takes back; one node more is refused
// before anything changes.
TEST_F(ComputeGraphTest, AFullGraphTakesNoMoreNodesAndReadsBack) {
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    while (graph.nodes().size() < ComputeGraph::maxStoredNodeCount) {
        graph.addNode(test::SumTestNode::typeName);
    }
    // Ids 0 to 4095 are taken now, so this is 4096. A refused add must leave it unchanged.
    const id_t next = graph.nextNodeId();
    try {
        graph.addNode(test::SumTestNode::typeName);
        ADD_FAILURE() << "a node past the limit was added";
    } catch (const std::out_of_range& refused) {
        EXPECT_STREQ(refused.what(), "The graph would hold 4097 nodes, more than the limit of 4096");
    }
    // Adding by class must obey the same limit as adding by type name.
    EXPECT_THROW(graph.addNode<OutputComputeNode>(), std::out_of_range);
    EXPECT_EQ(graph.nodes().size(), ComputeGraph::maxStoredNodeCount);
    EXPECT_EQ(graph.nextNodeId(), next);

    Json stored;
    to_json(stored, graph);
    ComputeGraph read;
    from_json(stored, read);
    EXPECT_EQ(read.nodes().size(), ComputeGraph::maxStoredNodeCount);

    // Removing a node makes room for one more, but the new node takes the next unused id and not
    // the free 5.
    graph.removeNode(5);
    EXPECT_EQ(graph.addNode(test::SumTestNode::typeName), next);
}

TEST_F(ComputeGraphTest, LinkIdsAdvanceOnlyForMadeLinks) {
    ComputeGraph graph = sumGraph();
    // The graph's first link has id 0, so 0 is a real link id and can't stand for an unset link.
    EXPECT_EQ(graph.node(0).inputLinks()[0].id, id_t(0));
    graph.linkNodes(1, 0, 0u, 1u);  // target slot == slot count
    graph.linkNodes(1, 0, 1u, 0u);  // source slot past the outputs
    graph.linkNodes(7, 0, 0u, 0u);  // missing source
    graph.linkNodes(1, 0, "compute_slot_result", "compute_slot_nothing");
    graph.linkNodeToInput(1, 2, 5);
    // The five calls above each name a slot, slot name or node that doesn't exist. They are
    // ignored without an exception, and the counter stays at 1.
    EXPECT_EQ(graph.nextLinkId(), id_t(1));
    // With one argument, unlinkNodes takes a link id, not a node id. The link made afterwards gets
    // id 1 because the removed id 0 is not used again.
    graph.unlinkNodes(0);
    EXPECT_TRUE(graph.empty() == false);
    graph.linkNodes(1, 0, "compute_slot_result", "compute_slot_value");
    EXPECT_EQ(graph.node(0).inputLinks()[0], ComputeNode::Link(1, 1, 0));
}

// --- editing ---

TEST_F(ComputeGraphTest, UnlinkingByIdBySlotAndByRemovedInput) {
    ComputeGraph graph = sumGraph();
    // The arguments are node, target slot and effect input id. These calls make links 1 and 2.
    graph.linkNodeToInput(1, 0, 3);
    graph.linkNodeToInput(1, 1, 4);
    // Only input 3 is still present, so the link to input 4 is cleared. The link between nodes 1
    // and 0 stays, although the map has no key for it.
    graph.unlinkRemovedInputs({{3, VariantValue::Float(1.0)}});
    // A link with a null node id reads an effect input, and its slot field then holds the input
    // id, here 3. With a node id set, the same field is the source's output slot.
    EXPECT_EQ(graph.node(1).inputLinks()[0], ComputeNode::Link(1, id_t(), 3));
    EXPECT_EQ(graph.node(1).inputLinks()[1], ComputeNode::Link());
    EXPECT_EQ(graph.node(0).inputLinks()[0], ComputeNode::Link(0, 1, 0));

    // This is link id 1, which fills slot 0 of node 1. The three-argument form below takes source
    // node, target node and target slot instead.
    graph.unlinkNodes(1);
    EXPECT_EQ(graph.node(1).inputLinks()[0], ComputeNode::Link());
    graph.unlinkNodes(5, 0, 0);  // the source is only checked for presence
    EXPECT_EQ(graph.node(0).inputLinks()[0], ComputeNode::Link(0, 1, 0));
    graph.unlinkNodes(1, 0, 0);
    EXPECT_EQ(graph.node(0).inputLinks()[0], ComputeNode::Link());
}

// Holds two functions together: readsRemovedInputs must answer true exactly when
// unlinkRemovedInputs would change the graph. A change to the rule in one of them has to be made
// in the other.
TEST_F(ComputeGraphTest, ReadsRemovedInputsExactlyWhenUnlinkingThemWouldClearALink) {
    struct Case {
        std::string name;
        InputValues inputs;
    };
    const std::vector<Case> cases = {
        {"both inputs present", {{3, VariantValue::Float(1.0)}, {4, VariantValue::Int(2)}}},
        {"both present among others", {{3, VariantValue::Float(1.0)}, {4, VariantValue::Int(2)}, {5, {}}}},
        {"second input removed", {{3, VariantValue::Float(1.0)}}},
        {"first input removed", {{4, VariantValue::Float(1.0)}}},
        {"no inputs at all", {}},
        {"the node ids only", {{0, VariantValue::Float(1.0)}, {1, VariantValue::Float(1.0)}}},
    };
    ComputeGraph graph = sumGraph();
    graph.linkNodeToInput(1, 0, 3);
    graph.linkNodeToInput(1, 1, 4);
    ComputeGraph nodeLinksOnly = sumGraph();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ComputeGraph unlinked = graph;
        unlinked.unlinkRemovedInputs(row.inputs);
        // The serialized text contains the links, so any cleared link shows up as a difference.
        bool changes = Json(unlinked).dump() != Json(graph).dump();
        EXPECT_EQ(graph.readsRemovedInputs(row.inputs), changes);
        // Links between nodes are never effect inputs, whatever ids the map holds.
        EXPECT_FALSE(nodeLinksOnly.readsRemovedInputs(row.inputs));
    }
    EXPECT_FALSE(ComputeGraph().readsRemovedInputs({}));
}

TEST_F(ComputeGraphTest, RemovingNodeUnsetsLinksThatReadFromIt) {
    ComputeGraph graph = sumGraph();
    auto second = graph.addNode(test::SumTestNode::typeName);
    graph.linkNodes(second, 1, 0u, 1u);
    graph.linkNodeToInput(1, 0, 9);
    graph.removeNode(second);
    EXPECT_EQ(graph.node(1).inputLinks()[1], ComputeNode::Link());
    EXPECT_EQ(graph.node(1).inputLinks()[0].slot, 9u);
    // Slot 1 was unset by the removal and falls back to its default 0, so the sum is 4 + 0 = 4 and
    // not an error about a missing source.
    EXPECT_EQ(graph.evaluate({{9, VariantValue::Int(4)}}), std::vector<VariantValue>{VariantValue::Int(4)});
}

TEST_F(ComputeGraphTest, NodeStateSettersIgnoreMissingTargets) {
    ComputeGraph graph;
    auto echo = graph.addNode(test::EchoTestNode::typeName);
    graph.nodeName(echo, "echo");
    graph.nodeName(42, "nothing");
    graph.nodePosition(echo, {5.0, 6.0});
    graph.nodeParameter(echo, 1u, VariantParameter::Value::IntValue(8));
    // Echo has two parameters, so index 2 is one past the end. The call must neither write nor
    // grow the list, which the size check below confirms.
    graph.nodeParameter(echo, 2u, VariantParameter::Value::IntValue(99));
    graph.nodeParameter(echo, "compute_param_value", VariantParameter::Value::FloatValue(2.5));
    graph.nodeParameter(echo, "compute_param_none", VariantParameter::Value::FloatValue(7.5));
    const auto& node = graph.node(echo);
    EXPECT_EQ(node.name(), "echo");
    EXPECT_EQ(node.position(), glm::dvec2(5.0, 6.0));
    EXPECT_EQ(node.parameterValue(0).valueFloat(), 2.5);
    EXPECT_EQ(node.parameterValue(1).valueInt(), 8);
    EXPECT_EQ(node.parameterValues().size(), 2u);
    // Setters ignore an unknown id, but reading a node with one throws.
    EXPECT_THROW(static_cast<void>(graph.node(42)), std::out_of_range);
}

TEST_F(ComputeGraphTest, EmptyMeansNoNodeOrOneUnlinkedNode) {
    ComputeGraph graph;
    EXPECT_TRUE(graph.empty());
    EXPECT_TRUE(graph.evaluate({}).empty());
    graph.addNode<OutputComputeNode>();
    // A single unlinked node counts as empty, yet evaluating it still throws, while a graph
    // without nodes returns an empty result. Callers can't take empty() to mean that evaluate
    // succeeds.
    EXPECT_TRUE(graph.empty());
    expectEvaluationError(graph, {}, "Input node not found", 0, 0);

    graph.linkNodeToInput(0, 0, 3);
    EXPECT_FALSE(graph.empty());
    EXPECT_EQ(graph.evaluate({{3, VariantValue::Float(2.5)}}), std::vector<VariantValue>{VariantValue::Float(2.5)});
    // A link to an input without a supplied value gives the same error as an unlinked slot that
    // has no default.
    expectEvaluationError(graph, {}, "Input node not found", 0, 0);
    // Clearing the only link brings the graph back to one unlinked node, so it is empty again.
    graph.unlinkRemovedInputs({});
    EXPECT_TRUE(graph.empty());

    ComputeGraph twoNodes;
    twoNodes.addNode<OutputComputeNode>();
    twoNodes.addNode(test::SumTestNode::typeName);
    EXPECT_FALSE(twoNodes.empty());
    expectEvaluationError(twoNodes, {}, "Input node not found", 0, 0);
}

// --- signature choice ---

TEST_F(ComputeGraphTest, TypeMatchGrades) {
    struct Row {
        const char* name;
        Type actual;
        Type wanted;
        Match expected;
    };
    const std::vector<Row> rows = {
        {"none actual", Type::type_none, Type::type_int, Match::mismatch},
        {"none wanted", Type::type_int, Type::type_none, Match::mismatch},
        {"two nones", Type::type_none, Type::type_none, Match::mismatch},
        {"equal", Type::type_float3, Type::type_float3, Match::exact},
        {"bool to float4", Type::type_bool, Type::type_float4, Match::widening},
        {"float to float2", Type::type_float, Type::type_float2, Match::widening},
        {"float4 to bool", Type::type_float4, Type::type_bool, Match::narrowing},
        {"float2 to float3", Type::type_float2, Type::type_float3, Match::mismatch},
        {"float3 to float4", Type::type_float3, Type::type_float4, Match::mismatch},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ComputeGraph::matchType(row.actual, row.wanted), row.expected);
    }
}

// Sum offers int, int as signature 0 and float, float as signature 1. A later signature wins only
// if it improves a slot and makes none worse. For float, int signature 0 grades narrowing and
// exact, while signature 1 grades exact and widening, so 0 stays. For float2, float the first slot
// narrows either way and the second becomes exact, so 1 wins.
TEST_F(ComputeGraphTest, SignatureReplacedOnlyWhenStrictlyBetter) {
    struct Row {
        const char* name;
        VariantValue a;
        VariantValue b;
        std::uint32_t chosen;
        std::vector<Match> grades;
    };
    const std::vector<Row> rows = {
        {"int, int", VariantValue::Int(1), VariantValue::Int(1), 0, {Match::exact, Match::exact}},
        {"float, float", VariantValue::Float(1), VariantValue::Float(1), 1, {Match::exact, Match::exact}},
        {"float, int", VariantValue::Float(1), VariantValue::Int(1), 0, {Match::narrowing, Match::exact}},
        {"float2, float", VariantValue::Float2({1, 1}), VariantValue::Float(1), 1,
         {Match::narrowing, Match::exact}},
        {"bool, bool", VariantValue::Bool(true), VariantValue::Bool(true), 0, {Match::widening, Match::widening}},
        {"none", VariantValue(), VariantValue::Int(1), ComputeNode::noIndex, {Match::mismatch, Match::mismatch}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ComputeGraph graph = sumGraph();
        graph.linkNodeToInput(1, 0, 10);
        graph.linkNodeToInput(1, 1, 11);
        InputValues values{{10, row.a}, {11, row.b}};
        std::vector<Match> grades;
        ComputeGraph::BuildResult buildResult;
        EXPECT_EQ(graph.findNodeSignature(values, buildResult, graph.node(1), grades), row.chosen);
        EXPECT_EQ(grades, row.grades);
    }
}

// With no slots there is nothing to grade, so the grades stay empty. The call must still return a
// usable index and not noIndex, or nodes without inputs could not be evaluated.
TEST_F(ComputeGraphTest, NodeWithoutInputsTakesItsLastSignature) {
    ComputeGraph graph;
    auto node = graph.addNode(test::ValueTestNode::typeName);
    std::vector<Match> grades;
    ComputeGraph::BuildResult buildResult;
    EXPECT_EQ(graph.findNodeSignature({}, buildResult, graph.node(node), grades), 0u);
    EXPECT_TRUE(grades.empty());
}

// --- evaluation ---

TEST_F(ComputeGraphTest, InputsArriveUnconvertedAndOutputsAreCastToChosenSignature) {
    // Echo reads float3 and the default float 0.5: float, float replaces int, int, and
    // float3, float3 does not (slot b would only widen), so slot y is passed on as a float.
    // Sum reads float 2.5 and the default int 0: it chooses int, int -> int but adds as a
    // float, and the output node receives the float cast to int.
    ComputeGraph graph = sumGraph();
    graph.linkNodeToInput(1, 0, 3);
    EXPECT_EQ(graph.evaluate({{3, VariantValue::Float(2.5)}}), std::vector<VariantValue>{VariantValue::Int(2)});

    ComputeGraph echo;
    echo.addNode<OutputComputeNode>();
    auto node = echo.addNode(test::EchoTestNode::typeName);
    echo.linkNodes(node, 0, 1u, 0u);
    echo.linkNodeToInput(node, 0, 3);
    EXPECT_EQ(echo.evaluate({{3, VariantValue::Float3({1, 2, 3})}}),
              std::vector<VariantValue>{VariantValue::Float(0.5)});
    // With int 4 and the default float 0.5, int, int grades exact and narrowing, and float, float
    // grades widening and exact. Neither is better in both slots, so the first stays, and slot y
    // is cast from 0.5 to int 0.
    EXPECT_EQ(echo.evaluate({{3, VariantValue::Int(4)}}), std::vector<VariantValue>{VariantValue::Int(0)});
}

// Builds a diamond: node 1 adds left and right, and both read the same shared node. Input 5
// reaches it twice, so the result is 5 + 5 = 10.
TEST_F(ComputeGraphTest, SharedSourceIsEvaluatedOncePerCall) {
    ComputeGraph graph = sumGraph();
    auto left = graph.addNode(test::SumTestNode::typeName);
    auto right = graph.addNode(test::SumTestNode::typeName);
    auto shared = graph.addNode(test::SumTestNode::typeName);
    graph.linkNodes(left, 1, 0u, 0u);
    graph.linkNodes(right, 1, 0u, 1u);
    graph.linkNodes(shared, left, 0u, 0u);
    graph.linkNodes(shared, right, 0u, 1u);
    graph.linkNodeToInput(shared, 0, 1);
    // The counter is static and other tests raise it too, so it has to be reset before counting.
    test::SumTestNode::evaluations = 0;
    EXPECT_EQ(graph.evaluate({{1, VariantValue::Int(5)}}), std::vector<VariantValue>{VariantValue::Int(10)});
    // Four Sum nodes give four evaluations; evaluating shared once per reader would give five.
    EXPECT_EQ(test::SumTestNode::evaluations, 4);
    graph.evaluate({{1, VariantValue::Int(5)}});
    // A second call counts four more, so results are kept within one call only. Keeping them
    // longer would return old values when the inputs change.
    EXPECT_EQ(test::SumTestNode::evaluations, 8);
}

TEST_F(ComputeGraphTest, EvaluationErrorsNameNodeAndSlot) {
    ComputeGraph toOutput = sumGraph();
    auto echo = toOutput.addNode(test::EchoTestNode::typeName);
    toOutput.linkNodes(echo, 1, 1u, 1u);
    // The error names the node whose own slot lacks a source, here slot 0 of echo, even though
    // evaluation reached it through nodes 0 and 1.
    expectEvaluationError(toOutput, {}, "Input node not found", echo, 0);

    ComputeGraph noSignature;
    noSignature.addNode<OutputComputeNode>();
    auto value = noSignature.addNode(test::EchoTestNode::typeName);
    noSignature.linkNodes(value, 0, 0u, 0u);
    noSignature.linkNodeToInput(value, 0, 2);
    // The input is present but its value has no type, so no signature fits. The failure belongs to
    // the node as a whole, hence the slot index 0xFFFFFFFF.
    expectEvaluationError(noSignature, {{2, VariantValue()}}, "No matching node signature found", value, 0xFFFFFFFFu);
}

TEST_F(ComputeGraphTest, LinkToMissingOutputSlotFails) {
    ComputeGraph graph = sumGraph();
    auto source = graph.addNode(test::SumTestNode::typeName);
    // linkNodes refuses a source slot past the outputs, so the bad link is written straight into
    // the node. The expected error names the node and slot that read, not the source.
    const_cast<ComputeNode&>(graph.node(1)).inputLinks()[1] = ComputeNode::Link(9, source, 1);
    expectEvaluationError(graph, {}, "Node links to non-existent slot", 1, 1);
}

TEST_F(ComputeGraphTest, CyclesFailInsteadOfRecursingForever) {
    ComputeGraph selfLoop = sumGraph();
    // Slot 0 of node 1 reads node 1's own output. Linking accepts this, and the cycle is only
    // reported on evaluation.
    selfLoop.linkNodes(1, 1, 0u, 0u);
    expectEvaluationError(selfLoop, {}, "Node graph contains a cycle through node 1", 1, 0);

    ComputeGraph ring = sumGraph();
    auto second = ring.addNode(test::SumTestNode::typeName);
    ring.linkNodes(second, 1, 0u, 1u);
    ring.linkNodes(1, second, 0u, 0u);
    // Evaluation goes from 0 to 1 to 2 and back to 1. The message names the node that was met
    // again, while the node id and slot name the link that closes the ring, which is slot 0 of the
    // second node.
    expectEvaluationError(ring, {}, "Node graph contains a cycle through node 1", second, 0);
}

TEST_F(ComputeGraphTest, OverDeepChainFailsAndChainWithinLimitEvaluates) {
    // Each new Sum feeds slot 0 of the previous node and adds input 0, which is 1, through its
    // slot 1. The last one adds 1 to its default 0, so the output equals the length.
    auto chain = [](std::size_t length) {
        ComputeGraph graph;
        graph.addNode<OutputComputeNode>();
        id_t previous = 0;
        for (std::size_t i = 0; i < length; ++i) {
            auto next = graph.addNode(test::SumTestNode::typeName);
            graph.linkNodes(next, previous, 0u, 0u);
            graph.linkNodeToInput(next, 1, 0);
            previous = next;
        }
        return graph;
    };
    InputValues ones{{0, VariantValue::Int(1)}};
    // The output node counts as a level too, so maxEvaluationDepth - 1 sums reach the limit
    // exactly.
    auto within = chain(ComputeGraph::maxEvaluationDepth - 1);
    EXPECT_EQ(within.evaluate(ones),
              std::vector<VariantValue>{VariantValue::Int(ComputeGraph::maxEvaluationDepth - 1)});
    // The longest chain a graph can hold.
    auto deep = chain(ComputeGraph::maxStoredNodeCount - 1);
    EXPECT_THROW(deep.evaluate(ones), ComputeGraph::EvaluationException);
}

TEST_F(ComputeGraphTest, NonEmptyGraphWithoutNodeZeroEvaluatesToNothing) {
    ComputeGraph graph;
    graph.addNode<OutputComputeNode>();
    graph.addNode(test::SumTestNode::typeName);
    graph.removeNode(0);
    // Ids are not used again, so adding a node can't bring node 0 back. The graph then has nodes
    // but no starting point, and evaluate returns an empty list without throwing.
    graph.addNode(test::SumTestNode::typeName);
    EXPECT_FALSE(graph.empty());
    EXPECT_TRUE(graph.evaluate({}).empty());
}

// --- copies ---

TEST_F(ComputeGraphTest, CopiesAreDeepAndKeepCounters) {
    ComputeGraph graph = sumGraph();
    graph.nodeName(1, "sum");
    ComputeGraph copy(graph);
    EXPECT_EQ(copy.nextNodeId(), graph.nextNodeId());
    EXPECT_EQ(copy.nextLinkId(), graph.nextLinkId());
    // Nodes are held by pointer, so a copy needs its own; otherwise renaming a node in the copy
    // would rename it in the original.
    EXPECT_NE(&copy.node(1), &graph.node(1));
    copy.nodeName(1, "changed");
    EXPECT_EQ(graph.node(1).name(), "sum");

    ComputeGraph assigned;
    // The target already has a node 0, so the size check below also shows that assignment replaces
    // the old contents and doesn't merge them.
    assigned.addNode<OutputComputeNode>();
    assigned = graph;
    EXPECT_EQ(assigned.node(1).name(), "sum");
    EXPECT_EQ(assigned.nodes().size(), 2u);
}

// The counters are derived from the map: one above the highest node id and one above the highest
// link id, with 1 as the start when there is nothing to count. Nodes 0 and 3 give 4, and links 5
// and 9 give 10. The link to an effect input counts like one between nodes.
TEST_F(ComputeGraphTest, GraphFromNodeMapCountsFromLargestIds) {
    ComputeGraph::NodeMap map;
    map[0] = std::make_unique<OutputComputeNode>();
    EXPECT_EQ(ComputeGraph(map).nextNodeId(), id_t(1));
    EXPECT_EQ(ComputeGraph(map).nextLinkId(), id_t(1));
    map[3] = std::make_unique<test::SumTestNode>();
    map[0]->inputLinks()[0] = ComputeNode::Link(5, 3, 0);
    map[3]->inputLinks()[1] = ComputeNode::Link(9, id_t(), 2);
    ComputeGraph graph(map);
    // The map still owns its nodes after the call, so the constructor has to copy them.
    EXPECT_NE(map[3], nullptr);
    EXPECT_EQ(graph.nextNodeId(), id_t(4));
    EXPECT_EQ(graph.nextLinkId(), id_t(10));
    EXPECT_EQ(ComputeGraph(ComputeGraph::NodeMap()).nextNodeId(), id_t(1));
}

// --- JSON ---

TEST_F(ComputeGraphTest, JsonRoundTripKeepsIdsLinksAndState) {
    ComputeGraph graph = sumGraph();
    auto echo = graph.addNode(test::EchoTestNode::typeName);
    graph.linkNodes(echo, 1, 1u, 1u);
    graph.linkNodeToInput(echo, 0, 6);
    graph.nodeName(echo, "echo");
    graph.nodePosition(echo, {7.0, -1.0});
    graph.nodeParameter(echo, 0u, VariantParameter::Value::FloatValue(4.0));
    // Removing echo and adding it again leaves a gap: the nodes are now 0, 1 and 3. Reading must
    // keep these ids and not renumber them, or the links would point at the wrong nodes.
    graph.removeNode(echo);
    echo = graph.addNode(test::EchoTestNode::typeName);
    graph.linkNodes(echo, 1, 1u, 1u);
    graph.linkNodeToInput(echo, 0, 6);
    graph.nodeName(echo, "echo");

    Json j = graph;
    auto read = j.get<ComputeGraph>();
    ASSERT_EQ(read.nodes().size(), graph.nodes().size());
    for (const auto& [nodeId, node] : graph.nodes()) {
        SCOPED_TRACE(nodeId.value());
        ASSERT_TRUE(read.containsNode(nodeId));
        const auto& copy = read.node(nodeId);
        EXPECT_EQ(copy.type(), node->type());
        EXPECT_EQ(copy.name(), node->name());
        EXPECT_EQ(copy.inputLinks(), node->inputLinks());
        EXPECT_EQ(copy.parameterValues(), node->parameterValues());
        EXPECT_EQ(copy.position(), node->position());
    }
    // The counters aren't compared as stored values but follow from the highest ids. They match
    // here because the newest node and the newest link are still in the graph.
    EXPECT_EQ(read.nextNodeId(), id_t(echo.value() + 1));
    EXPECT_EQ(read.nextLinkId(), graph.nextLinkId());
    InputValues values{{6, VariantValue::Float(3.0)}};
    EXPECT_EQ(read.evaluate(values), graph.evaluate(values));
}

TEST_F(ComputeGraphTest, JsonWritesNodesInIdOrderWhateverTheMapOrder) {
    ComputeGraph::NodeMap first;
    ComputeGraph::NodeMap second;
    first[0] = std::make_unique<OutputComputeNode>();
    for (unsigned int id = 1; id < 40; ++id) {
        first[id] = std::make_unique<test::SumTestNode>();
    }
    // A different bucket count and reversed insertion are meant to give this hash map another
    // iteration order, so the writer can't pass by simply following the map.
    second.rehash(512);
    for (unsigned int id = 39; id > 0; --id) {
        second[id] = std::make_unique<test::SumTestNode>();
    }
    second[0] = std::make_unique<OutputComputeNode>();
    Json j = ComputeGraph(first);
    std::vector<Json> ids;
    // Each entry of nodes is a pair of id and node, so element 0 is the id.
    for (const auto& pair : j["nodes"]) {
        ids.push_back(pair[0]);
    }
    std::vector<Json> ascending;
    for (unsigned int id = 0; id < 40; ++id) {
        ascending.push_back(id);
    }
    EXPECT_EQ(ids, ascending);
    EXPECT_EQ(j.dump(), Json(ComputeGraph(second)).dump());
}

// A nodes value that is null or an empty array sets both counters to 1, while a missing key or a
// non-object leaves them at 0, where a new graph starts. In the last row the highest ids 3 and 9
// give 4 and 10, and the empty object is an unset link.
TEST_F(ComputeGraphTest, JsonCountersAndEmptyForms) {
    EXPECT_EQ(Json(ComputeGraph()).dump(), R"({"nodes":null})");
    struct Row {
        const char* name;
        const char* text;
        unsigned int nodeCounter;
        unsigned int linkCounter;
        std::size_t nodes;
    };
    const std::vector<Row> rows = {
        {"nodes null", R"({"nodes":null})", 1, 1, 0},
        {"nodes empty", R"({"nodes":[]})", 1, 1, 0},
        {"no nodes key", R"({})", 0, 0, 0},
        {"not an object", R"(null)", 0, 0, 0},
        {"ids 0 and 3, links 5 and 9",
         R"({"nodes":[[0,{"type":"compute_node_output","inputs":[{"id":5,"node":3,"slot":0}]}],
                      [3,{"type":"compute_node_test_sum","inputs":[{"id":9,"node":null,"slot":2},{}]}]]})",
         4, 10, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto graph = Json::parse(row.text).get<ComputeGraph>();
        EXPECT_EQ(graph.nextNodeId(), id_t(row.nodeCounter));
        EXPECT_EQ(graph.nextLinkId(), id_t(row.linkCounter));
        EXPECT_EQ(graph.nodes().size(), row.nodes);
    }
}

TEST_F(ComputeGraphTest, JsonReaderRefusesBadIdsAndUnknownTypes) {
    struct Row {
        const char* name;
        const char* text;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"null node id", R"({"nodes":[[null,{"type":"compute_node_output"}]]})",
         "Compute node id null is out of range [0, 4294967293]"},
        {"negative node id", R"({"nodes":[[-1,{"type":"compute_node_output"}]]})",
         "Compute node id -1 is out of range [0, 4294967293]"},
        {"node id 0xFFFFFFFE", R"({"nodes":[[4294967294,{"type":"compute_node_output"}]]})",
         "Compute node id 4294967294 is out of range [0, 4294967293]"},
        {"link id 0xFFFFFFFE",
         R"({"nodes":[[0,{"type":"compute_node_output","inputs":[{"id":4294967294,"node":null,"slot":1}]}]]})",
         "Link id 4294967294 of compute node 0 is out of range [0, 4294967293]"},
        {"unknown type", R"({"nodes":[[0,{"type":"compute_node_output"}],[1,{"type":"compute_node_bogus"}]]})",
         "Unknown compute node type \"compute_node_bogus\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Reading into a filled graph shows that a failed read keeps the old contents. In the
        // unknown type row the first entry is valid, so a reader that stored nodes as it went
        // would leave one node, not two.
        ComputeGraph graph = sumGraph();
        try {
            from_json(Json::parse(row.text), graph);
            ADD_FAILURE() << "no exception";
        } catch (const DeserializationException& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        EXPECT_EQ(graph.nodes().size(), 2u);
    }
    // The highest accepted id still leaves the counter a value above it, 0xFFFFFFFE, which is
    // itself refused as a stored id.
    auto highest = Json::parse(R"({"nodes":[[4294967293,{"type":"compute_node_output"}]]})").get<ComputeGraph>();
    EXPECT_EQ(highest.nextNodeId(), id_t(0xFFFFFFFEu));
}

TEST_F(ComputeGraphTest, JsonReaderPassesLibraryErrorsThrough) {
    // Malformed structure raises the JSON library's own exceptions, not DeserializationException,
    // so callers have to handle both. A number in place of the pair is a type_error; a missing
    // second element or a missing type key is an out_of_range.
    EXPECT_THROW(Json::parse(R"({"nodes":[5]})").get<ComputeGraph>(), nlohmann::ordered_json::type_error);
    EXPECT_THROW(Json::parse(R"({"nodes":[[0]]})").get<ComputeGraph>(), nlohmann::ordered_json::out_of_range);
    EXPECT_THROW(Json::parse(R"({"nodes":[[0,{}]]})").get<ComputeGraph>(), nlohmann::ordered_json::out_of_range);
    Json object = Json::object();
    ComputeGraph fallback = sumGraph();
    // The library's value() returns the fallback when the key is missing, but throws when called
    // on something that isn't an object, such as the number 3.
    EXPECT_EQ(object.value("compute_graph", fallback).nodes().size(), 2u);
    EXPECT_THROW(Json(3).value("compute_graph", fallback), nlohmann::ordered_json::type_error);
}

}
}
